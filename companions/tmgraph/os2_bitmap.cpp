// OS/2 2.x bitmaps may be run-length encoded in 24 bits (compression 4 in an OS/2 header,
// the number that means JPEG in a Windows one), which the library's coder, netpbm and
// FFmpeg all refuse. The runs are expanded here and the pixels handed to the library.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codecs.h"

namespace tmgraph::detail {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr long long kMaxPixels = 1LL << 28;  // no picture of the format comes near it

uint32_t u32(const std::string& d, std::size_t at) {
    return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
           uint32_t(uint8_t(d[at + 3])) << 24;
}
unsigned u16(const std::string& d, std::size_t at) {
    return unsigned(uint8_t(d[at])) | unsigned(uint8_t(d[at + 1])) << 8;
}

// An OS/2 2.x header is 16 to 64 bytes long, cut after any field; 40 is also the Windows
// size, where compression 4 means JPEG data, which starts with its own marker (bitsStart:
// the first two bytes of the bits).
bool rle24_header(const std::string& d, const std::string& bitsStart) {
    if (d.size() < kFileHeader + 20 || d.compare(0, 2, "BM") != 0) return false;
    const uint32_t size = u32(d, kFileHeader);
    if (size < 20 || size > 64 || size == 52 || size == 56 || d.size() < kFileHeader + size) return false;
    if (u16(d, kFileHeader + 14) != 24 || u32(d, kFileHeader + 16) != 4) return false;
    return size != 40 || bitsStart.compare(0, 2, "\xFF\xD8") != 0;
}

std::string bits_start(const std::string& d) {
    const uint32_t bits = u32(d, 10);
    return bits < d.size() ? d.substr(bits, 2) : std::string();
}

}  // namespace

bool is_os2_rle24(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kFileHeader + 64, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    if (head.size() < kFileHeader + 20) return false;
    std::string start(2, '\0');
    in.clear();
    if (!in.seekg(std::streamoff(u32(head, 10))).read(start.data(), 2)) start.clear();
    return rle24_header(head, start);
}

::Image* read_os2_rle24(const std::string& path, ::ImageInfo*, ExceptionInfo*) {
    std::string d;
    if (!read_bytes(path, &d) || d.size() < kFileHeader + 20 || !rle24_header(d, bits_start(d))) {
        set_error(path, "not an OS/2 bitmap of 24-bit runs");
        return nullptr;
    }
    const uint32_t headerSize = u32(d, kFileHeader);
    const long long width = int32_t(u32(d, kFileHeader + 4)), height = int32_t(u32(d, kFileHeader + 8));
    const std::size_t bits = u32(d, 10);
    if (width <= 0 || height <= 0 || width * height > kMaxPixels) {
        set_error(path, damaged_text("its size is " + std::to_string(width) + " x " + std::to_string(height)));
        return nullptr;
    }
    if (bits < kFileHeader + headerSize || bits >= d.size()) {
        set_error(path, damaged_text("its pixels lie outside the file"));
        return nullptr;
    }
    // RGB rows from the top; the runs fill them from the bottom. Pixels that a jump passes
    // over stay black.
    const std::size_t w = std::size_t(width), h = std::size_t(height);
    std::vector<unsigned char> rgb(w * h * 3, 0);
    std::size_t x = 0, y = 0, at = bits;
    auto put = [&](std::size_t from) {
        if (x < w && y < h) {
            unsigned char* p = &rgb[((h - 1 - y) * w + x) * 3];
            p[0] = uint8_t(d[from + 2]), p[1] = uint8_t(d[from + 1]), p[2] = uint8_t(d[from]);
        }
        ++x;
    };
    bool ended = false;
    while (!ended && y < h) {
        if (at + 2 > d.size()) break;
        const unsigned count = uint8_t(d[at]), code = uint8_t(d[at + 1]);
        if (count > 0) {  // a run: count times the pixel of the next three bytes
            if (at + 4 > d.size()) break;
            for (unsigned i = 0; i < count; ++i) put(at + 1);
            at += 4;
            continue;
        }
        at += 2;
        if (code == 0) {
            x = 0, ++y;
        } else if (code == 1) {
            ended = true;
        } else if (code == 2) {
            if (at + 2 > d.size()) break;
            x += uint8_t(d[at]), y += uint8_t(d[at + 1]);
            at += 2;
        } else {  // code pixels as they are, padded to a whole word
            const std::size_t length = std::size_t(code) * 3;
            if (at + length > d.size()) break;
            for (unsigned i = 0; i < code; ++i) put(at + 3 * i);
            at += length + (length & 1);
        }
    }
    if (!ended && y < h) {
        set_error(path, damaged_text("its runs end before the last line"));
        return nullptr;
    }
    ::Image* image = image_from_rgb(path, w, h, rgb.data());
    if (image == nullptr) return nullptr;
    if (headerSize >= 32) {  // pixels per metre
        image->units = PixelsPerCentimeterResolution;
        image->x_resolution = u32(d, kFileHeader + 24) / 100.0;
        image->y_resolution = headerSize >= 36 ? u32(d, kFileHeader + 28) / 100.0 : image->x_resolution;
    }
    std::snprintf(image->magick, sizeof image->magick, "BMP");
    std::snprintf(image->filename, sizeof image->filename, "%s", path.c_str());
    return image;
}

}  // namespace tmgraph::detail
