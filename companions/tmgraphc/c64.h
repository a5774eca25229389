#pragma once
// What the Commodore 64 picture formats share: the 16 colours of its video chip and the
// layout of a bitmap in 8 × 8 cells.
#include <array>

#include "tmgraphc/picture.h"

namespace tmgraphc::c64 {

// A commonly measured rendering of the VIC-II palette.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF},
    {0x68, 0x37, 0x2B},
    {0x70, 0xA4, 0xB2},
    {0x6F, 0x3D, 0x86},
    {0x58, 0x8D, 0x43},
    {0x35, 0x28, 0x79},
    {0xB8, 0xC7, 0x6F},
    {0x6F, 0x4F, 0x25},
    {0x43, 0x39, 0x00},
    {0x9A, 0x67, 0x59},
    {0x44, 0x44, 0x44},
    {0x6C, 0x6C, 0x6C},
    {0x9A, 0xD2, 0x84},
    {0x6C, 0x5E, 0xB5},
    {0x95, 0x95, 0x95},
}};

inline constexpr int kWidth = 320, kHeight = 200, kCells = 1000, kBitmapBytes = 8000;

inline int nearest(const Rgb& c) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        long dr = c.r - kPalette[i].r, dg = c.g - kPalette[i].g, db = c.b - kPalette[i].b;
        long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Byte offset of row r (0..7) of cell (cx, cy) in an 8000-byte bitmap.
inline int bitmap_offset(int cx, int cy, int r) { return (cy * 40 + cx) * 8 + r; }

}  // namespace tmgraphc::c64
