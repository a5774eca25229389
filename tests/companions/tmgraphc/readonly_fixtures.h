#pragma once
// Fixtures of the read-only formats that nothing here writes, built byte by byte from the
// formats' public descriptions: AutoCAD slides (.sld) and compressed Spectrum 512 (.spc).
#include <algorithm>
#include <cstdint>
#include <string>

namespace legacytest {

// AutoCAD slide, Release 9 header (31 bytes), 2-byte values low byte first as the test
// number 0x1234 stored "34 12" says. Coordinates count from the lower-left corner.
namespace slide {

inline std::string le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

inline std::string header(int width, int height) {
    const unsigned highX = unsigned(width - 1), highY = unsigned(height - 1);
    const uint32_t aspect = uint32_t(10000000.0 * width / height);  // of the drawing area
    std::string h = std::string("AutoCAD Slide\r\n\x1a\0", 17);
    h += '\x56';  // type indicator
    h += '\x02';  // level: Release 9 and later
    h += le16(highX) + le16(highY);
    for (int i = 0; i < 4; ++i) h += char((aspect >> (8 * i)) & 0xFF);
    h += le16(2);       // hardware fill
    h += le16(0x1234);  // test number
    return h;
}
// Record 0xFF: the colour of the vectors that follow (AutoCAD colour numbers: 1 red, 3 green).
inline std::string colour(int index) { return le16(0xFF00u | unsigned(index)); }
// A vector record: its first word's high byte is below 0x80.
inline std::string vector(int x0, int y0, int x1, int y1) {
    return le16(unsigned(x0)) + le16(unsigned(y0)) + le16(unsigned(x1)) + le16(unsigned(y1));
}
inline std::string end() { return le16(0xFC00); }

}  // namespace slide

// Compressed Spectrum 512: "SP", a reserved word, the lengths of the compressed bitmap and
// palettes (big-endian longs), then both. The bitmap holds bit plane 0 for scan lines 1 to
// 199, then planes 1, 2 and 3 (40 bytes a line, 31840 in all), as records: x in 0..127 takes
// the next x + 1 bytes, x in -128..-1 repeats the next byte -x + 2 times. Then 597 palettes
// (three a line), each a bit vector of the entries present (bit 0 = entry 0) and their words.
namespace spc {

inline std::string be16(unsigned v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

inline std::string repeat(uint8_t byte, int count) {
    std::string s;
    for (int n = 0; count >= 2; count -= n) {
        n = std::min(count, 130);
        s += char(2 - n);
        s += char(byte);
    }
    if (count == 1) s += '\0', s += char(byte);
    return s;
}
inline std::string literal(uint8_t byte, int count) {
    std::string s;
    for (int n = 0; count > 0; count -= n) {
        n = std::min(count, 128);
        s += char(n - 1) + std::string(size_t(n), char(byte));
    }
    return s;
}

// Scan lines 1 to split - 1 in colour 1 (plane 0 set), split to 199 in colour 2 (plane 1
// set); every palette has entry 1 red and entry 2 blue (0x0RGB, three bits a channel). Line 0
// is not stored: readers show it black. Planes 2 and 3 are stored as literal records.
inline std::string two_bands(int split) {
    const int line = 40, top = (split - 1) * line, bottom = (200 - split) * line;
    std::string data = repeat(0xFF, top) + repeat(0x00, bottom) + repeat(0x00, top) + repeat(0xFF, bottom) +
                       literal(0x00, 2 * 199 * line);
    std::string palettes;
    for (int i = 0; i < 597; ++i) palettes += be16(0x0006) + be16(0x0700) + be16(0x0007);
    return "SP" + be16(0) + be32(uint32_t(data.size())) + be32(uint32_t(palettes.size())) + data + palettes;
}

}  // namespace spc

}  // namespace legacytest
