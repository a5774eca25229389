#include <cmath>

#include "tmlevel/sound.h"

namespace tmlevel {

void set_channels(Sound& sound, int channels) {
    const int from = sound.channels;
    if (channels <= 0 || channels == from || from <= 0) return;
    const size_t frames = sound.frames();
    std::vector<float> mixed(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        const float* in = &sound.samples[f * size_t(from)];
        float* out = &mixed[f * size_t(channels)];
        if (channels == 1) {
            double sum = 0;
            for (int c = 0; c < from; ++c) sum += in[c];
            out[0] = float(sum / from);
        } else {
            for (int c = 0; c < channels; ++c) out[c] = in[c % from];
        }
    }
    sound.samples = std::move(mixed);
    sound.channels = channels;
}

void trim_silence(Sound& sound, double thresholdDb) {
    const float level = float(std::pow(10.0, thresholdDb / 20.0));
    const size_t frames = sound.frames(), ch = size_t(sound.channels);
    auto loud = [&](size_t f) {
        for (size_t c = 0; c < ch; ++c)
            if (std::fabs(sound.samples[f * ch + c]) >= level) return true;
        return false;
    };
    size_t first = 0;
    while (first < frames && !loud(first)) ++first;
    size_t end = frames;
    while (end > first && !loud(end - 1)) --end;
    sound.samples.erase(sound.samples.begin() + std::ptrdiff_t(end * ch), sound.samples.end());
    sound.samples.erase(sound.samples.begin(), sound.samples.begin() + std::ptrdiff_t(first * ch));
}

}  // namespace tmlevel
