#pragma once
// The headers of a Windows bitmap as every companion that writes one puts them: the
// 14-byte file header and the 40-byte BITMAPINFOHEADER (or, for 32-bit pixels with alpha,
// the 108-byte BITMAPV4HEADER with its channel masks), uncompressed rows bottom-up.
#include <cstdint>
#include <string>

namespace tram::bmp {

// Bytes of one pixel row, padded to four.
inline uint32_t row_bytes(int width, int bpp) { return (uint32_t(width) * uint32_t(bpp) + 31) / 32 * 4; }

// Both headers for width x height at bpp with a palette of colours entries (stored after
// them by the caller, 4 bytes each, followed by the rows); alphaMasks asks for the V4
// header of 32-bit pixels that keep their alpha.
inline std::string headers(int width, int height, int bpp, uint32_t colours = 0, bool alphaMasks = false) {
    std::string out;
    auto put16 = [&out](uint32_t v) {
        out += char(v & 0xFF);
        out += char(v >> 8 & 0xFF);
    };
    auto put32 = [&put16](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const uint32_t infoSize = alphaMasks ? 108 : 40;
    const uint32_t offset = 14 + infoSize + 4 * colours;
    const uint32_t image = row_bytes(width, bpp) * uint32_t(height);
    out += "BM";
    put32(offset + image);
    put32(0);
    put32(offset);
    put32(infoSize);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(uint32_t(bpp));
    put32(alphaMasks ? 3 : 0);  // BI_BITFIELDS with the masks below, else BI_RGB
    put32(image);
    put32(2835);  // 72 dpi
    put32(2835);
    put32(colours);
    put32(colours);
    if (alphaMasks) {
        put32(0x00FF0000);
        put32(0x0000FF00);
        put32(0x000000FF);
        put32(0xFF000000);
        out += "BGRs";  // LCS_WINDOWS_COLOR_SPACE, stored little-endian
        out.append(48, '\0');
    }
    return out;
}

}  // namespace tram::bmp
