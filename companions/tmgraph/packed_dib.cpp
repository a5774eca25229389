// Packed DIBs: a bitmap header, the palette and the bits, without the "BM" file header
// (the clipboard's CF_DIB, saved as .dib). The file header is computed from the bitmap
// header and the library's BMP coder reads the whole.
#include <cstdint>
#include <cstdio>
#include <string>

#include "codecs.h"

namespace tmgraph::detail {
namespace {

uint32_t u32(const std::string& d, std::size_t at) {
    return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
           uint32_t(uint8_t(d[at + 3])) << 24;
}
unsigned u16(const std::string& d, std::size_t at) { return unsigned(uint8_t(d[at])) | unsigned(uint8_t(d[at + 1])) << 8; }

// Where the bits begin, counted from the bitmap header; 0 when the bytes are no bitmap
// header that the file can hold.
std::size_t bits_offset(const std::string& d) {
    if (d.size() < 16) return 0;
    const uint32_t headerSize = u32(d, 0);
    const bool core = headerSize == 12;
    if (!(core || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
          headerSize == 108 || headerSize == 124) || d.size() < headerSize)
        return 0;
    const unsigned planes = u16(d, core ? 8 : 12), bpp = u16(d, core ? 10 : 14);
    if (planes != 1 || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) return 0;
    const uint32_t compression = core ? 0 : u32(d, 16);
    uint64_t colours = core || u32(d, 32) == 0 ? (bpp <= 8 ? 1u << bpp : 0) : u32(d, 32);
    if (colours > 256 && bpp <= 8) return 0;
    uint64_t offset = headerSize + colours * (core ? 3 : 4);
    if (headerSize == 40 && compression == 3) offset += 12;  // the three masks of BI_BITFIELDS
    if (headerSize == 40 && compression == 6) offset += 16;  // and the alpha mask
    return offset < d.size() ? std::size_t(offset) : 0;
}

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
}

}  // namespace

::Image* read_packed_dib(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::string dib;
    if (!read_bytes(path, &dib)) {
        set_error(path, "cannot be read");
        return nullptr;
    }
    if (dib.compare(0, 2, "BM") == 0) return read_file("BMP", path, ii, exception);
    const std::size_t offset = bits_offset(dib);
    if (offset == 0 || dib.size() > 0xFFFFFFFFu - 14) {
        set_error(path, "not a device-independent bitmap");
        return nullptr;
    }
    std::string bmp = "BM";
    put32(bmp, uint32_t(14 + dib.size()));
    put32(bmp, 0);
    put32(bmp, uint32_t(14 + offset));
    bmp += dib;
    ::ImageInfo* info = CloneImageInfo(ii);
    std::snprintf(info->magick, sizeof info->magick, "BMP");
    std::snprintf(info->filename, sizeof info->filename, "BMP:%s", path.c_str());
    ::Image* image = BlobToImage(info, bmp.data(), bmp.size(), exception);
    DestroyImageInfo(info);
    if (image)
        for (::Image* p = image; p; p = p->next) std::snprintf(p->filename, sizeof p->filename, "%s", path.c_str());
    return image;
}

}  // namespace tmgraph::detail
