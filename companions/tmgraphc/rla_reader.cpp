// Wavefront RLA: a 740-byte big-endian header (the active window gives the size, then the
// colour, matte and auxiliary channel counts and the bits of a channel), a table of
// scanline offsets (bottom row first), and per scanline every channel as a 16-bit length
// and run-length bytes (a count c >= 0 repeats the next byte c + 1 times, c < 0 copies -c
// bytes). The colour channels are red, green and blue; a grey picture has one.
#include <optional>
#include <string>
#include <vector>

#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

constexpr size_t kHeader = 740;

int be16s(const std::string& d, size_t at) { return int16_t(uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1]))); }
uint32_t be32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint8_t(d[at + 3]);
}

std::optional<Picture> failure(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// One channel of a scanline from at (its length first) into values; the position after it.
bool decode_channel(const std::string& d, size_t& at, std::vector<uint8_t>& values) {
    if (d.size() - at < 2) return false;
    const size_t length = size_t(uint16_t(be16s(d, at)));
    at += 2;
    if (d.size() - at < length) return false;
    const size_t end = at + length;
    size_t x = 0;
    while (at < end && x < values.size()) {
        const int count = int8_t(d[at++]);
        if (count >= 0) {
            if (at >= end) return false;
            const uint8_t v = uint8_t(d[at++]);
            for (int k = 0; k <= count && x < values.size(); ++k) values[x++] = v;
        } else {
            for (int k = 0; k < -count && x < values.size(); ++k) {
                if (at >= end) return false;
                values[x++] = uint8_t(d[at++]);
            }
        }
    }
    at = end;
    return x == values.size();
}

}  // namespace

std::optional<Picture> read_rla(const std::string& bytes, std::string* error) {
    if (bytes.size() < kHeader) return failure(error, "a Wavefront RLA file has a 740-byte header");
    const int left = be16s(bytes, 8), right = be16s(bytes, 10), bottom = be16s(bytes, 12), top = be16s(bytes, 14);
    const int width = right - left + 1, height = top - bottom + 1;
    const int colours = be16s(bytes, 20), mattes = be16s(bytes, 22), aux = be16s(bytes, 24);
    const int bits = be16s(bytes, 658);
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return failure(error, "the RLA picture has no usable size");
    if (static_cast<long long>(width) * height > kMaxPixels) return failure(error, "the RLA picture is too large");
    if (!(colours == 1 || colours == 3) || mattes < 0 || mattes > 1 || aux < 0 || aux > 8)
        return failure(error, "the RLA picture has channels Tramorine does not read");
    if (bits != 8 && bits != 0) return failure(error, "only RLA pictures of 8-bit channels are read");
    if ((bytes.size() - kHeader) / 4 < size_t(height)) return failure(error, "the RLA scanline table ends early");
    Picture p(width, height, colours == 3 ? Kind::Colour : Kind::Grey);
    std::vector<uint8_t> channel(static_cast<size_t>(width));
    for (int row = 0; row < height; ++row) {
        size_t at = be32(bytes, kHeader + size_t(row) * 4);
        if (at >= bytes.size()) return failure(error, "an RLA scanline lies beyond the end of the file");
        const int y = height - 1 - row;
        for (int c = 0; c < colours; ++c) {
            if (!decode_channel(bytes, at, channel)) return failure(error, "an RLA scanline is damaged or cut");
            for (int x = 0; x < width; ++x) {
                Rgb& px = p.at(x, y);
                if (colours == 1)
                    px = Rgb{channel[size_t(x)], channel[size_t(x)], channel[size_t(x)]};
                else if (c == 0)
                    px.r = channel[size_t(x)];
                else if (c == 1)
                    px.g = channel[size_t(x)];
                else
                    px.b = channel[size_t(x)];
            }
        }
        // The matte and auxiliary channels follow; the picture keeps no alpha.
    }
    return p;
}

}  // namespace tmgraphc
