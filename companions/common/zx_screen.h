#pragma once
// The ZX Spectrum screen, read the one way for every companion that meets it: 6144 bytes
// of bitmap in the machine's interleaved line order, then 768 attributes (ink bits 0-2,
// paper bits 3-5, bright bit 6) for the 32 x 24 cells of 8 x 8 pixels.
#include <cstddef>
#include <cstdint>

namespace tram::zx {

inline constexpr int kWidth = 256, kHeight = 192;
inline constexpr size_t kBitmapBytes = 6144, kScreenBytes = 6912;

// A screen dump is exactly the bitmap and the attributes; other lengths are other layouts
// (a bitmap alone, a Timex or palette extension) that this reading would get wrong.
inline bool is_screen_dump(size_t size) { return size == kScreenBytes; }

// Where pixel row y (from the top) starts in the bitmap.
inline size_t bitmap_row(int y) { return size_t((y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2); }

struct Colour {
    uint8_t r, g, b;
};

// Colour 0-15 (8 and up bright): bit 0 blue, bit 1 red, bit 2 green, at 0xD7 or bright 0xFF.
inline Colour colour(int index) {
    const uint8_t level = (index & 8) ? 0xFF : 0xD7;
    return {uint8_t((index & 2) ? level : 0), uint8_t((index & 4) ? level : 0), uint8_t((index & 1) ? level : 0)};
}

// The colour of pixel x, y (from the top) of a screen of kScreenBytes.
inline Colour pixel(const uint8_t* screen, int x, int y) {
    const bool ink = screen[bitmap_row(y) + size_t(x / 8)] >> (7 - x % 8) & 1;
    const uint8_t attr = screen[kBitmapBytes + size_t(y / 8) * 32 + size_t(x / 8)];
    return colour((ink ? attr & 7 : attr >> 3 & 7) | (attr & 0x40 ? 8 : 0));
}

}  // namespace tram::zx
