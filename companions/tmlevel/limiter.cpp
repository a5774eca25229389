#include <algorithm>
#include <cmath>
#include <deque>

#include "tmlevel/sound.h"

namespace tmlevel {

// The gain at each frame never exceeds what its own peak allows: the reduction wanted at a
// frame is the minimum over the look-ahead window that follows, averaged over a window of
// the same length (so every frame of the window that ramps into a peak is at or below
// it), then released exponentially.
bool gain_and_limit(const std::vector<float>& in, int channels, int rate, float gain, float ceiling,
                    std::vector<float>& out) {
    const size_t ch = size_t(channels), frames = ch ? in.size() / ch : 0;
    out.resize(in.size());
    std::vector<float> wanted(frames, 1.0f);
    bool over = false;
    for (size_t f = 0; f < frames; ++f) {
        float peak = 0;
        for (size_t c = 0; c < ch; ++c) peak = std::max(peak, std::fabs(in[f * ch + c] * gain));
        if (peak > ceiling) {
            wanted[f] = ceiling / peak;
            over = true;
        }
    }
    if (!over) {
        for (size_t i = 0; i < in.size(); ++i) out[i] = in[i] * gain;
        return false;
    }
    const size_t window = std::max<size_t>(1, size_t(rate) / 200);  // 5 ms
    // Minimum of wanted[f .. f + window - 1], by a monotonic queue of indices.
    std::vector<float> ahead(frames, 1.0f);
    std::deque<size_t> queue;
    for (size_t k = frames; k-- > 0;) {
        while (!queue.empty() && wanted[queue.back()] >= wanted[k]) queue.pop_back();
        queue.push_back(k);
        while (queue.front() >= k + window) queue.pop_front();
        ahead[k] = wanted[queue.front()];
    }
    const double release = 1.0 - std::exp(-1.0 / (0.050 * rate));
    double sum = double(window);  // frames before the start count as 1
    double level = 1.0;
    for (size_t f = 0; f < frames; ++f) {
        sum += ahead[f] - (f >= window ? ahead[f - window] : 1.0f);
        const double average = std::min(1.0, sum / double(window));
        level = std::min(average, level + (1.0 - level) * release);
        // Rounding in the running sum must not let a peak through.
        const float g = gain * float(std::min(level, double(wanted[f])));
        for (size_t c = 0; c < ch; ++c) out[f * ch + c] = in[f * ch + c] * g;
    }
    return true;
}

}  // namespace tmlevel
