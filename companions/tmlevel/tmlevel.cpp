#include "tmlevel/tmlevel.h"

#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "tmlevel/sound.h"

namespace tmlevel {
namespace {

struct StateDeleter {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using State = std::unique_ptr<ebur128_state, StateDeleter>;

double to_db(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -HUGE_VAL; }

// Adds the samples in pieces: libebur128 takes a frame count that fits a size_t, but
// large calls hold its intermediate buffers longer than needed.
bool feed(ebur128_state* st, const std::vector<float>& samples, int channels) {
    const size_t frames = samples.size() / size_t(channels), piece = 1 << 16;
    for (size_t at = 0; at < frames; at += piece) {
        const size_t n = std::min(piece, frames - at);
        if (ebur128_add_frames_float(st, samples.data() + at * size_t(channels), n) != EBUR128_SUCCESS) return false;
    }
    return true;
}

struct Measure {
    double lufs = -HUGE_VAL;
    double truePeak = 0;  // linear, the highest channel
};

bool measure(const Sound& s, bool truePeak, Measure& m, std::string& why) {
    State st(ebur128_init(unsigned(s.channels), static_cast<unsigned long>(s.rate),
                          EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0)));
    if (!st || !feed(st.get(), s.samples, s.channels) ||
        ebur128_loudness_global(st.get(), &m.lufs) != EBUR128_SUCCESS) {
        why = "the loudness could not be measured";
        return false;
    }
    m.truePeak = 0;
    for (int c = 0; truePeak && c < s.channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(st.get(), unsigned(c), &peak) == EBUR128_SUCCESS) m.truePeak = std::max(m.truePeak, peak);
    }
    return true;
}

// Decoding and the operations that change what is measured.
bool shaped(const std::string& source, const Operations& ops, Sound& s, std::string& why) {
    if (!decode(source, ops.rate, s, why)) return false;
    set_channels(s, ops.channels);
    if (ops.trimSilence) {
        trim_silence(s, ops.silenceDb);
        if (s.samples.empty()) {
            char text[96];
            std::snprintf(text, sizeof text, "the sound is silent throughout (nothing reaches %.0f dBFS)",
                          ops.silenceDb);
            why = text;
            return false;
        }
    }
    return true;
}

bool normalise(Sound& s, const Operations& ops, Result& r) {
    Measure in;
    if (!measure(s, true, in, r.error)) return false;
    if (!std::isfinite(in.lufs)) {
        r.error = "its loudness cannot be measured: it is silent or shorter than 0.4 seconds";
        return false;
    }
    r.sourceLufs = in.lufs;
    double gainDb = ops.useGain ? ops.gainDb : ops.targetLufs - in.lufs;
    const double ceiling = std::pow(10.0, ops.truePeakDb / 20.0);
    double gain = std::pow(10.0, gainDb / 20.0);
    if (in.truePeak * gain <= ceiling) {
        for (float& v : s.samples) v = float(v * gain);
        r.gainDb = gainDb;
        r.lufs = in.lufs + gainDb;
        r.truePeakDb = to_db(in.truePeak * gain);
        return true;
    }
    // Peaks over the ceiling: limited, then measured again. Between samples the sound may
    // still rise above the ceiling, so the sample ceiling comes down until the true peak
    // is under it; in track mode the gain goes up to make good what the limiter took.
    std::vector<float> out;
    // A little below the ceiling: meters that oversample finer (FFmpeg's) read noise up to
    // 0.4 dB higher than this one.
    const double aim = ceiling * std::pow(10.0, -0.5 / 20.0);
    double sampleCeiling = aim;
    Measure m;
    auto limit = [&] {
        gain = std::pow(10.0, gainDb / 20.0);
        r.limited = gain_and_limit(s.samples, s.channels, s.rate, float(gain), float(sampleCeiling), out) || r.limited;
        Sound result{s.rate, s.channels, s.bits, {}};
        result.samples.swap(out);
        const bool measured = measure(result, true, m, r.error);
        result.samples.swap(out);
        return measured;
    };
    // Both at once: the ceiling down when peaks still pass it, the gain up (track mode)
    // when the limiter took the loudness under the target.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!limit()) return false;
        const bool over = m.truePeak > aim;
        const double shortBy = ops.targetLufs - m.lufs;
        const bool quiet = !ops.useGain && shortBy >= 0.05;
        if (!over && !quiet) break;
        if (over) sampleCeiling *= aim / m.truePeak;
        if (quiet) gainDb += shortBy;
    }
    // Never above the ceiling itself, whatever the loudness.
    for (int attempt = 0; attempt < 4 && m.truePeak > ceiling; ++attempt) {
        sampleCeiling *= aim / m.truePeak;
        if (!limit()) return false;
    }
    s.samples.swap(out);
    r.gainDb = gainDb;
    r.lufs = m.lufs;
    r.truePeakDb = to_db(m.truePeak);
    return true;
}

}  // namespace

Result process(const std::string& source, const std::string& wavPath, const Operations& ops) {
    Result r;
    Sound s;
    if (!shaped(source, ops, s, r.error)) return r;
    if (ops.loudness && !normalise(s, ops, r)) return r;
    if (ops.sixteenBits) s.bits = 16;
    if (!write_wav(wavPath, s, r.error)) return r;
    r.rate = s.rate;
    r.channels = s.channels;
    r.bits = s.bits > 16 ? 24 : 16;
    r.seconds = double(s.frames()) / s.rate;
    r.ok = true;
    return r;
}

AlbumLoudness album_loudness(const std::vector<std::string>& sources, const Operations& ops, int threads) {
    AlbumLoudness album;
    std::vector<State> states(sources.size());
    std::vector<std::string> errors(sources.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < sources.size(); i = next++) {
            Sound s;
            if (!shaped(sources[i], ops, s, errors[i])) continue;
            State st(ebur128_init(unsigned(s.channels), static_cast<unsigned long>(s.rate),
                                  EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM));
            if (st && feed(st.get(), s.samples, s.channels)) states[i] = std::move(st);
        }
    };
    std::vector<std::thread> pool;
    const size_t count = std::clamp<size_t>(size_t(std::max(threads, 1)), 1, std::max<size_t>(sources.size(), 1));
    for (size_t t = 1; t < count; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    std::vector<ebur128_state*> measured;
    for (const State& st : states)
        if (st) measured.push_back(st.get());
    album.files = int(measured.size());
    if (measured.empty()) {
        album.error = "no file of the selection holds sound whose loudness can be measured";
        for (const std::string& e : errors)
            if (!e.empty()) {
                album.error += " (" + e + ")";
                break;
            }
        return album;
    }
    if (ebur128_loudness_global_multiple(measured.data(), measured.size(), &album.lufs) != EBUR128_SUCCESS ||
        !std::isfinite(album.lufs)) {
        album.error = "the album is silent: its loudness cannot be measured";
        return album;
    }
    album.ok = true;
    return album;
}

}  // namespace tmlevel
