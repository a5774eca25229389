#pragma once
// The headers of a Windows bitmap as every companion that writes one puts them: the
// 14-byte file header and the 40-byte BITMAPINFOHEADER (or, for 32-bit pixels with alpha,
// the 108-byte BITMAPV4HEADER with its channel masks), uncompressed rows bottom-up; and the
// one rule by which a packed DIB becomes a BMP file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Packed DIBs: a bitmap header, its masks and colour table, then the bits, without the
// 14-byte file header (the clipboard's CF_DIB, a .dib file, a Corel preview). Where the bits
// begin, counted from the bitmap header: after a 12-byte OS/2 header with 3-byte colour
// entries, or a Windows header of 40 to 124 bytes with 4-byte ones; a 40-byte header keeps
// its three masks after it for BI_BITFIELDS and four for BI_ALPHABITFIELDS. The table holds
// biClrUsed entries (an optimisation table at 16 bits and more), or 1 << bpp up to 8 bits
// when that is 0. 0 when the bytes are no bitmap header that the file can hold.
inline std::size_t packed_dib_bits_offset(std::string_view d) {
    auto u16 = [&d](std::size_t at) { return unsigned(uint8_t(d[at])) | unsigned(uint8_t(d[at + 1])) << 8; };
    auto u32 = [&u16](std::size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    if (d.size() < 16) return 0;
    const uint32_t headerSize = u32(0);
    const bool core = headerSize == 12;
    if (!(core || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
          headerSize == 124) ||
        d.size() < headerSize)
        return 0;
    const unsigned planes = u16(core ? 8 : 12), bpp = u16(core ? 10 : 14);
    if (planes != 1 || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) return 0;
    const uint32_t compression = core ? 0 : u32(16);
    const uint64_t colours = core || u32(32) == 0 ? (bpp <= 8 ? 1u << bpp : 0) : u32(32);
    if (colours > 256 && bpp <= 8) return 0;
    uint64_t offset = headerSize + colours * (core ? 3 : 4);
    if (headerSize == 40 && compression == 3) offset += 12;  // BI_BITFIELDS: red, green, blue
    if (headerSize == 40 && compression == 6) offset += 16;  // BI_ALPHABITFIELDS: and alpha
    return offset < d.size() ? std::size_t(offset) : 0;
}

// The BMP file of a packed DIB: its file header before it; "" when it is none.
inline std::string bmp_of_packed_dib(std::string_view dib) {
    const std::size_t bits = packed_dib_bits_offset(dib);
    if (bits == 0 || dib.size() > 0xFFFFFFFFu - 14) return {};
    std::string out = "BM";
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char(v >> (8 * i) & 0xFF);
    };
    put32(uint32_t(14 + dib.size()));
    put32(0);
    put32(uint32_t(14 + bits));
    out += dib;
    return out;
}

}  // namespace tram::bmp
