// Alias/Wavefront PIX: five big-endian 16-bit values (width, height, x and y offset, bits
// per pixel: 24 or 8), then runs of a count (1 to 255) and one pixel: blue, green, red, or
// a grey byte. Writers end runs at the end of a row, but a run may go on into the next.
#include <optional>
#include <string>

#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

unsigned be16(const std::string& d, size_t at) { return unsigned(uint8_t(d[at])) << 8 | uint8_t(d[at + 1]); }

std::optional<Picture> failure(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<Picture> read_alias_pix(const std::string& bytes, std::string* error) {
    if (bytes.size() < 10) return failure(error, "an Alias PIX file has a 10-byte header");
    const int width = int(be16(bytes, 0)), height = int(be16(bytes, 2));
    const unsigned bits = be16(bytes, 8);
    if (width == 0 || height == 0) return failure(error, "the Alias PIX picture has no size");
    if (bits != 24 && bits != 8) return failure(error, "an Alias PIX picture has 24 or 8 bits a pixel");
    if (static_cast<long long>(width) * height > kMaxPixels)
        return failure(error, "the Alias PIX picture is too large");
    const size_t packet = bits == 24 ? 4 : 2;
    Picture p(width, height, bits == 24 ? Kind::Colour : Kind::Grey);
    size_t at = 10, left = 0;
    Rgb colour;
    for (Rgb& px : p.pixels) {
        if (left == 0) {
            if (bytes.size() - at < packet) return failure(error, "the Alias PIX picture data ends early");
            left = uint8_t(bytes[at]);
            if (left == 0) return failure(error, "the Alias PIX picture holds a run of no pixels");
            const auto byte = [&](size_t k) { return uint8_t(bytes[at + k]); };
            colour = bits == 24 ? Rgb{byte(3), byte(2), byte(1)} : Rgb{byte(1), byte(1), byte(1)};
            at += packet;
        }
        px = colour;
        --left;
    }
    return p;
}

}  // namespace tmgraphc
