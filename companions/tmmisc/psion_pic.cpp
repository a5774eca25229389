// Psion Series 3 window-server bitmaps (.pic): "PIC", the check byte 'P' + 'I' + 'C'
// (0xDC), file and application versions 0x30 0x30, the bitmap count, then per bitmap a
// checksum, width, height, byte size and the offset of its data from the end of that
// table; the rows are padded to 16 bits, pixel 0 in bit 0, a set bit black. One bitmap is
// written. The system's checksum routine is not described publicly: the CRC-16-CCITT used
// here (polynomial 0x1021, start value 0) is what the Psion link protocol uses.
#include <cstdint>
#include <string>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}

}  // namespace

uint16_t psion_crc(const std::string& data) {
    uint16_t crc = 0;
    for (unsigned char byte : data) {
        crc = uint16_t(crc ^ byte << 8);
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

bool picture_to_psion_pic(const std::string& bytes, const std::string& output) {
    IndexedPicture picture;
    if (!read_indexed(bytes, "BMP", picture) || picture.width == 0 || picture.height == 0) return false;
    const size_t rowBytes = (picture.width + 15) / 16 * 2;
    // The header's fields are 16 bits wide.
    if (picture.width > 0xFFFF || picture.height > 0xFFFF || rowBytes * picture.height > 0xFFFF) return false;
    std::string bits(rowBytes * picture.height, '\0');
    for (size_t y = 0; y < picture.height; ++y)
        for (size_t x = 0; x < picture.width; ++x) {
            const size_t index = uint8_t(picture.indices[y * picture.width + x]);
            const auto* c = reinterpret_cast<const uint8_t*>(picture.palette.data() + index * 3);
            // Black below the middle of the luminance (the picture is bi-level already).
            if (299 * c[0] + 587 * c[1] + 114 * c[2] < 128000) bits[y * rowBytes + x / 8] |= char(1 << (x % 8));
        }
    std::string out = "PIC";
    out += char('P' + 'I' + 'C');
    out += "00";
    put16(out, 1);
    put16(out, psion_crc(bits));
    put16(out, unsigned(picture.width));
    put16(out, unsigned(picture.height));
    put16(out, unsigned(bits.size()));
    put16(out, 0);  // offset, 32 bits: the data follows the table
    put16(out, 0);
    return write_file(output, out + bits);
}

}  // namespace tmmisc
