#include "preview/sound_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace tram::preview {

namespace {

constexpr int kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xfffe;

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

float mu_law(unsigned char byte) {
    byte = static_cast<unsigned char>(~byte);
    const int exponent = (byte >> 4) & 7;
    const int magnitude = (((byte & 0x0f) << 3) + 0x84) << exponent;
    const int sample = (byte & 0x80) ? 0x84 - magnitude : magnitude - 0x84;
    return static_cast<float>(sample) / 32768.0f;
}

float a_law(unsigned char byte) {
    byte ^= 0x55;
    const int exponent = (byte >> 4) & 7;
    int magnitude = (byte & 0x0f) << 4;
    magnitude = exponent == 0 ? magnitude + 8 : (magnitude + 0x108) << (exponent - 1);
    return static_cast<float>((byte & 0x80) ? magnitude : -magnitude) / 32768.0f;
}

struct Format {
    int tag = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
};

// One sample at p, in -1..1.
float sample_at(const Format& f, const unsigned char* p) {
    switch (f.tag) {
        case kMuLaw:
            return mu_law(p[0]);
        case kALaw:
            return a_law(p[0]);
        case kFloat:
            if (f.bits == 64) {
                double d;
                std::memcpy(&d, p, 8);
                return static_cast<float>(d);
            } else {
                float v;
                std::memcpy(&v, p, 4);
                return v;
            }
        default:
            break;
    }
    const int bytes = (f.bits + 7) / 8;
    if (bytes == 1) return (static_cast<int>(p[0]) - 128) / 128.0f;
    // Little-endian signed, the sample in the high bits of its container.
    std::int64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::int64_t>(p[i]) << (8 * i);
    const int shift = 64 - 8 * bytes;
    v = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << shift) >> shift;
    return static_cast<float>(static_cast<double>(v) / std::ldexp(1.0, 8 * bytes - 1));
}

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool read_wav_summary(const std::string& path, int columns, SoundSummary* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "the file cannot be opened");
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail(error, "it is not a RIFF WAVE file");

    Format f;
    std::uint64_t dataStart = 0, dataSize = 0;
    std::uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        unsigned char head[8];
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(head), 8)) break;
        const std::uint64_t size = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            if (size < 16) return fail(error, "its format chunk is too short");
            in.read(reinterpret_cast<char*>(fmt), static_cast<std::streamsize>(std::min<std::uint64_t>(size, 40)));
            f.tag = le16(fmt);
            f.channels = le16(fmt + 2);
            f.rate = static_cast<int>(std::min<std::uint32_t>(le32(fmt + 4), 1u << 30));
            f.blockAlign = le16(fmt + 12);
            f.bits = le16(fmt + 14);
            if (f.tag == kExtensible && size >= 26) f.tag = le16(fmt + 24);
        } else if (std::memcmp(head, "data", 4) == 0) {
            dataStart = pos + 8;
            // A streamed or damaged header may claim more than there is.
            dataSize = std::min(size, fileSize - dataStart);
            if (f.tag) break;
        }
        pos += 8 + size + (size & 1);
    }
    if (f.tag == 0) return fail(error, "it has no format chunk");
    if (dataStart == 0) return fail(error, "it has no sound data");
    const bool integer = f.tag == kPcm && f.bits >= 1 && f.bits <= 32;
    const bool floating = f.tag == kFloat && (f.bits == 32 || f.bits == 64);
    const bool companded = (f.tag == kMuLaw || f.tag == kALaw) && f.bits == 8;
    if (!integer && !floating && !companded) return fail(error, "its samples are compressed in a way not shown here");
    const int sampleBytes = (f.bits + 7) / 8;
    if (f.channels < 1 || f.rate < 1 || f.blockAlign < sampleBytes * f.channels)
        return fail(error, "its format chunk is damaged");

    out->encoding = f.tag == kPcm ? "PCM" : f.tag == kFloat ? "float" : f.tag == kMuLaw ? "u-law" : "A-law";
    out->rate = f.rate;
    out->channels = f.channels;
    out->bits = f.bits;
    out->frames = dataSize / static_cast<std::uint64_t>(f.blockAlign);
    out->duration = static_cast<double>(out->frames) / f.rate;
    out->peaks.clear();
    if (out->frames == 0 || columns < 1) return true;

    const std::uint64_t cols = std::min<std::uint64_t>(static_cast<std::uint64_t>(columns), out->frames);
    std::vector<float> low(cols, 1.0f), high(cols, -1.0f);
    const std::size_t framesPerBlock = std::max<std::size_t>(1, 65536 / static_cast<std::size_t>(f.blockAlign));
    std::vector<unsigned char> block(framesPerBlock * static_cast<std::size_t>(f.blockAlign));
    in.clear();
    in.seekg(static_cast<std::streamoff>(dataStart));
    std::uint64_t frame = 0;
    while (frame < out->frames) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(framesPerBlock, out->frames - frame));
        if (!in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(n * f.blockAlign))) break;
        for (std::size_t k = 0; k < n; ++k, ++frame) {
            const std::size_t col = static_cast<std::size_t>(frame * cols / out->frames);
            const unsigned char* p = block.data() + k * static_cast<std::size_t>(f.blockAlign);
            for (int c = 0; c < f.channels; ++c) {
                float v = std::clamp(sample_at(f, p + c * sampleBytes), -1.0f, 1.0f);
                if (std::isnan(v)) v = 0;
                low[col] = std::min(low[col], v);
                high[col] = std::max(high[col], v);
            }
        }
    }
    for (std::uint64_t c = 0; c < cols; ++c) {
        if (low[c] > high[c]) low[c] = high[c] = 0;  // beyond a cut-off end
        out->peaks.push_back(low[c]);
        out->peaks.push_back(high[c]);
    }
    return true;
}

}  // namespace tram::preview
