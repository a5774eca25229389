// Nearest-colour mapping onto fixed palettes (no dithering).
#include "tmgraphb/colour_map.h"

#include <algorithm>
#include <unordered_map>

namespace tmgraphb {

const GbmRgb* vga_palette() {
    // b, g, r
    static const GbmRgb kVga[16] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    return kVga;
}

void grey_palette(int bits, GbmRgb* palette) {
    int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
        uint8_t g = uint8_t(i * 255 / (n - 1));
        palette[i] = {g, g, g};
    }
}

void palette_for_256(const Picture& src, GbmRgb* palette) {
    std::unordered_map<uint32_t, int> seen;
    for (int y = 0; y < src.h && seen.size() <= 256; ++y)
        for (int x = 0; x < src.w && seen.size() <= 256; ++x) {
            GbmRgb c = pixel_colour(src, x, y);
            seen.emplace(uint32_t(c.r << 16 | c.g << 8 | c.b), 0);
        }
    std::fill(palette, palette + 256, GbmRgb{});
    if (seen.size() <= 256) {
        int i = 0;
        for (const auto& [key, unused] : seen) palette[i++] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16)};
        return;
    }
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b) palette[i++] = {uint8_t(b * 51), uint8_t(g * 255 / 6), uint8_t(r * 51)};
}

bool map_to_palette(const Picture& src, int bits, const GbmRgb* palette, Picture& out) {
    Picture pic;
    if (!pic.allocate(src.w, src.h, bits)) return false;
    int n = bits <= 8 ? 1 << bits : 0;
    std::copy(palette, palette + n, pic.palette.begin());
    std::unordered_map<uint32_t, uint8_t> cache;
    auto nearest = [&](const GbmRgb& c) {
        uint32_t key = uint32_t(c.r << 16 | c.g << 8 | c.b);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < n; ++i) {
            int dr = c.r - palette[i].r, dg = c.g - palette[i].g, db = c.b - palette[i].b;
            int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < bestD) bestD = d, best = i;
        }
        if (cache.size() < 65536) cache.emplace(key, uint8_t(best));
        return uint8_t(best);
    };
    for (int y = 0; y < src.h; ++y) {
        uint8_t* row = pic.top_row(y);
        for (int x = 0; x < src.w; ++x) {
            GbmRgb c = pixel_colour(src, x, y);
            if (bits == 24) {
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            } else {
                set_index(row, x, bits, nearest(c));
            }
        }
    }
    out = std::move(pic);
    return true;
}

}  // namespace tmgraphb
