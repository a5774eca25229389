#pragma once
// Colour reduction shared by the bitmap command and the icon writer.
#include "tmgraphb/codec.h"

namespace tmgraphb {

// The 16 colours of the VGA text palette.
const GbmRgb* vga_palette();

// Picture of bits per pixel (1, 4, 8 or 24) holding src's colours mapped onto palette
// (entries 1 << bits, ignored for 24): each pixel takes the nearest entry.
bool map_to_palette(const Picture& src, int bits, const GbmRgb* palette, Picture& out);
// A grey ramp of 1 << bits entries.
void grey_palette(int bits, GbmRgb* palette);
// Palette for 256 colours: the picture's own when it has at most 256, else a 6x7x6 cube.
void palette_for_256(const Picture& src, GbmRgb* palette);

}  // namespace tmgraphb
