// Stored values to display values: modality rescale, window (or the data's own range) and
// photometric interpretation, as viewers show a DICOM picture.
#include "display.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tmdicom::detail {
namespace {

// Every picture of one read together stays below this many output samples (2 GiB of them).
constexpr uint64_t kSampleLimit = uint64_t(1) << 30;

class Samples {
public:
    explicit Samples(const Raw& raw) : raw_(raw) {
        shift_ = raw.highBit + 1 >= raw.bitsStored ? raw.highBit + 1 - raw.bitsStored : 0;
        mask_ = raw.bitsStored >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << raw.bitsStored) - 1;
    }
    // The stored value of sample n (in the file's own order), sign extended when signed.
    int64_t operator[](uint64_t n) const {
        uint32_t v;
        const uint8_t* d = raw_.data;
        switch (raw_.bitsAllocated) {
            case 1:
                v = (d[n >> 3] >> (n & 7)) & 1u;
                break;
            case 8:
                v = d[n];
                break;
            case 16:
                v = uint32_t(d[2 * n]) | uint32_t(d[2 * n + 1]) << 8;
                break;
            default:
                v = uint32_t(d[4 * n]) | uint32_t(d[4 * n + 1]) << 8 | uint32_t(d[4 * n + 2]) << 16 |
                    uint32_t(d[4 * n + 3]) << 24;
        }
        v = (v >> shift_) & mask_;
        if (raw_.isSigned && raw_.bitsStored < 64 && (v >> (raw_.bitsStored - 1)) & 1u)
            return int64_t(v) - (int64_t(1) << raw_.bitsStored);
        return v;
    }

private:
    const Raw& raw_;
    unsigned shift_;
    uint32_t mask_;
};

uint64_t bytes_for(uint64_t samples, unsigned bitsAllocated) {
    return bitsAllocated == 1 ? (samples + 7) / 8 : samples * (bitsAllocated / 8);
}

bool subsampled(Model m) { return m == Model::YbrFull422 || m == Model::YbrPartial422; }

// A grey value after rescale to an output level through the window or the data's range.
class GreyMap {
public:
    GreyMap(const GreyTransform& g, double low, double high, double outMax, bool fromWindow)
        : g_(g), low_(low), high_(high), max_(outMax), window_(fromWindow) {}
    double operator()(double x) const {
        if (window_) {
            const double c = g_.centre, w = g_.width;
            switch (g_.function) {
                case VoiFunction::Sigmoid:
                    return max_ / (1 + std::exp(-4 * (x - c) / w));
                case VoiFunction::LinearExact:
                    if (x <= c - w / 2) return 0;
                    if (x > c + w / 2) return max_;
                    return ((x - c) / w + 0.5) * max_;
                case VoiFunction::Linear:
                    if (x <= c - 0.5 - (w - 1) / 2) return 0;
                    if (x > c - 0.5 + (w - 1) / 2) return max_;
                    return ((x - (c - 0.5)) / (w - 1) + 0.5) * max_;
            }
        }
        if (high_ <= low_) return 0;
        return std::clamp((x - low_) / (high_ - low_), 0.0, 1.0) * max_;
    }

private:
    const GreyTransform& g_;
    double low_, high_, max_;
    bool window_;
};

uint16_t level(double v, double max) { return uint16_t(std::lround(std::clamp(v, 0.0, max))); }

// rangeFrames: the frames whose values make the range when no window is stored, every
// frame of the file where it holds them, so that a frame read alone looks as in the whole.
void grey(const Raw& raw, const GreyTransform& g, uint32_t frames, uint32_t rangeFrames, Picture& p) {
    const Samples s(raw);
    const uint64_t count = uint64_t(frames) * raw.width * raw.height;
    const uint64_t rangeCount = uint64_t(rangeFrames) * raw.width * raw.height;
    p.depth = raw.bitsStored > 8 ? 16 : 8;
    const double outMax = p.depth == 16 ? 65535 : 255;
    const bool identity = g.slope == 1 && g.intercept == 0;
    const bool useWindow = g.window && (g.function == VoiFunction::Linear ? g.width >= 1 : g.width > 0);
    double low = 0, high = 0;
    if (!useWindow && raw.bitsStored <= 8 && !raw.isSigned && identity) {
        high = double((1u << raw.bitsStored) - 1);  // shown as stored
    } else if (!useWindow) {
        low = std::numeric_limits<double>::max();
        high = std::numeric_limits<double>::lowest();
        for (uint64_t n = 0; n < rangeCount; ++n) {
            const double x = double(s[n]) * g.slope + g.intercept;
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    const GreyMap map(g, low, high, outMax, useWindow);
    p.samples.resize(count);
    const bool invert = raw.model == Model::Mono1;
    for (uint64_t n = 0; n < count; ++n) {
        const uint16_t v = level(map(double(s[n]) * g.slope + g.intercept), outMax);
        p.samples[n] = invert ? uint16_t(outMax - v) : v;
    }
}

void colour(const Raw& raw, uint32_t frames, Picture& p) {
    const Samples s(raw);
    p.depth = raw.bitsStored > 8 ? 16 : 8;
    const double outMax = p.depth == 16 ? 65535 : 255;
    const double inMax = raw.bitsStored >= 32 ? 4294967295.0 : double((uint64_t(1) << raw.bitsStored) - 1);
    const double half = (inMax + 1) / 2;
    const uint64_t pixels = uint64_t(raw.width) * raw.height;
    const uint64_t pairsPerRow = (raw.width + 1) / 2;
    const uint64_t frameSamples = subsampled(raw.model) ? pairsPerRow * 4 * raw.height : pixels * 3;
    p.samples.resize(pixels * 3 * frames);
    const double scale = outMax / inMax;
    for (uint32_t f = 0; f < frames; ++f) {
        const uint64_t base = f * frameSamples;
        for (uint64_t i = 0; i < pixels; ++i) {
            double a, b, c;  // R G B, or Y Cb Cr
            if (subsampled(raw.model)) {
                const uint64_t y = i / raw.width, x = i % raw.width;
                const uint64_t pair = base + (y * pairsPerRow + x / 2) * 4;
                a = double(s[pair + (x & 1)]);
                b = double(s[pair + 2]);
                c = double(s[pair + 3]);
            } else if (raw.planar == 1) {
                a = double(s[base + i]);
                b = double(s[base + pixels + i]);
                c = double(s[base + 2 * pixels + i]);
            } else {
                a = double(s[base + 3 * i]);
                b = double(s[base + 3 * i + 1]);
                c = double(s[base + 3 * i + 2]);
            }
            double r = a, g = b, bl = c;
            if (raw.model != Model::Rgb) {
                double y = a, cb = b - half, cr = c - half;
                if (raw.model == Model::YbrPartial || raw.model == Model::YbrPartial422) {
                    const double unit = (inMax + 1) / 256;
                    y = (a - 16 * unit) * 255.0 / 219.0;
                    cb *= 255.0 / 224.0;
                    cr *= 255.0 / 224.0;
                }
                r = y + 1.402 * cr;
                g = y - 0.344136 * cb - 0.714136 * cr;
                bl = y + 1.772 * cb;
            }
            uint16_t* out = &p.samples[(uint64_t(f) * pixels + i) * 3];
            out[0] = level(r * scale, outMax);
            out[1] = level(g * scale, outMax);
            out[2] = level(bl * scale, outMax);
        }
    }
}

}  // namespace

bool to_display(const Raw& raw, const GreyTransform& grey_, uint32_t frames, Picture& p, std::string& why) {
    const bool isColour = raw.model == Model::Rgb || raw.model == Model::YbrFull || raw.model == Model::YbrPartial ||
                          subsampled(raw.model);
    if (raw.width == 0 || raw.height == 0) {
        why = "its picture has no pixels";
        return false;
    }
    if (isColour != (raw.samplesPerPixel == 3)) {
        why = "its photometric interpretation does not match its " + std::to_string(raw.samplesPerPixel) +
              " samples per pixel";
        return false;
    }
    const unsigned ba = raw.bitsAllocated;
    if ((ba != 1 && ba != 8 && ba != 16 && ba != 32) || raw.bitsStored == 0 || raw.bitsStored > ba ||
        (ba == 1 && isColour)) {
        why = "its samples of " + std::to_string(ba) + " bits allocated, " + std::to_string(raw.bitsStored) +
              " stored, are not read";
        return false;
    }
    frames = std::min(frames, raw.frames);
    const uint64_t pixels = uint64_t(raw.width) * raw.height;
    const uint64_t perFrame =
        subsampled(raw.model) ? uint64_t((raw.width + 1) / 2) * 4 * raw.height : pixels * raw.samplesPerPixel;
    if (pixels * (isColour ? 3 : 1) * frames > kSampleLimit) {
        why = "its picture is too large (" + std::to_string(raw.width) + " x " + std::to_string(raw.height) + " x " +
              std::to_string(frames) + " frames)";
        return false;
    }
    if (bytes_for(perFrame * frames, ba) > raw.size) {
        why = "its pixel data is shorter than its " + std::to_string(raw.width) + " x " + std::to_string(raw.height) +
              " picture needs";
        return false;
    }
    p.width = raw.width;
    p.height = raw.height;
    p.frames = raw.frames;
    p.colour = isColour;
    if (isColour)
        colour(raw, frames, p);
    else
        grey(raw, grey_, frames, bytes_for(perFrame * raw.frames, ba) <= raw.size ? raw.frames : frames, p);
    return true;
}

}  // namespace tmdicom::detail
