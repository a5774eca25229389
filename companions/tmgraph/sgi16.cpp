// SGI pictures of 16 bits a sample, read by us: the library's reader mistakes a row of
// run-length encoded 16-bit files (it reports an invalid colour map index and the row
// comes out wrong). The format: a 512-byte big-endian header, then either the samples
// plane by plane, bottom row first, or per row and plane a run-length encoded line whose
// start and length are in two tables after the header.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "codecs.h"

namespace tmgraph::detail {
namespace {

constexpr size_t kHeader = 512;

uint32_t be16(const std::string& b, size_t at) {
    return at + 2 <= b.size() ? uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]) : 0;
}
uint32_t be32(const std::string& b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

struct Header {
    bool rle = false;
    uint32_t bpc = 0, width = 0, height = 0, planes = 0;
};

bool parse(const std::string& b, Header& h) {
    if (b.size() < kHeader || be16(b, 0) != 474) return false;
    h.rle = uint8_t(b[2]) == 1;
    h.bpc = uint8_t(b[3]);
    const uint32_t dimension = be16(b, 4);
    h.width = be16(b, 6);
    h.height = dimension >= 2 ? be16(b, 8) : 1;
    h.planes = dimension >= 3 ? be16(b, 10) : 1;
    return h.width > 0 && h.height > 0 && h.planes >= 1 && h.planes <= 4;
}

// One run-length encoded line of 16-bit elements into out (width samples); false when it
// runs past its data or its line.
bool decode_line(const std::string& b, size_t at, size_t end, uint16_t* out, uint32_t width) {
    uint32_t x = 0;
    while (at + 2 <= end) {
        const uint32_t element = be16(b, at);
        at += 2;
        uint32_t count = element & 0x7f;
        if (count == 0) return x == width;
        if (x + count > width) return false;
        if (element & 0x80) {
            if (at + 2 * size_t(count) > end) return false;
            for (; count; --count, at += 2) out[x++] = uint16_t(be16(b, at));
        } else {
            if (at + 2 > end) return false;
            const uint16_t value = uint16_t(be16(b, at));
            at += 2;
            for (; count; --count) out[x++] = value;
        }
    }
    return x == width;
}

}  // namespace

bool is_sgi16(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kHeader, '\0');
    if (!in.read(head.data(), std::streamsize(kHeader))) return false;
    Header h;
    return parse(head, h) && h.bpc == 2;
}

::Image* read_sgi16(const std::string& path, ExceptionInfo* exception) {
    std::string b;
    Header h;
    if (!read_bytes(path, &b) || !parse(b, h) || h.bpc != 2) {
        set_error(path, "not an SGI picture of 16 bits a sample");
        return nullptr;
    }
    const size_t w = h.width, rows = h.height, planes = h.planes;
    // Planes apart, rows from the bottom as stored.
    std::vector<uint16_t> stored(w * rows * planes);
    bool whole = true;
    if (!h.rle) {
        whole = b.size() >= kHeader + stored.size() * 2;
        for (size_t i = 0; whole && i < stored.size(); ++i) stored[i] = uint16_t(be16(b, kHeader + 2 * i));
    } else {
        const size_t lines = rows * planes;
        whole = b.size() >= kHeader + lines * 8;
        for (size_t line = 0; whole && line < lines; ++line) {
            const size_t start = be32(b, kHeader + 4 * line), length = be32(b, kHeader + 4 * (lines + line));
            whole = start >= kHeader && start + length <= b.size() &&
                    decode_line(b, start, start + length, stored.data() + line * w, h.width);
        }
    }
    if (!whole) {
        set_error(path, damaged_text("the picture's data ends early or does not decode"));
        return nullptr;
    }
    static const char* const kMaps[] = {"I", "IA", "RGB", "RGBA"};
    std::vector<uint16_t> pixels(w * rows * planes);
    for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x < w; ++x)
            for (size_t z = 0; z < planes; ++z)
                pixels[(y * w + x) * planes + z] = stored[(z * rows + (rows - 1 - y)) * w + x];
    ::Image* image = ConstituteImage(w, rows, kMaps[planes - 1], ShortPixel, pixels.data(), exception);
    if (image == nullptr) return nullptr;
    image->depth = 16;
    if (planes <= 2) SetImageColorspace(image, GRAYColorspace);
    return image;
}

}  // namespace tmgraph::detail
