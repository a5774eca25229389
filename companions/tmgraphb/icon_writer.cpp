// The icon writer: a Windows icon (.ico) of one image, size x size pixels, 2, 16 or 256
// colours, scaled from any picture this library reads (area average), opaque mask.
#include <algorithm>

#include "tmgraphb/colour_map.h"

namespace tmgraphb {
namespace {

constexpr int kDefaultSize = 32;

// Area-average scaling to size x size, 24 bits.
Picture scale(const Picture& src, int size) {
    Picture out;
    out.allocate(size, size, 24);
    for (int y = 0; y < size; ++y) {
        int y0 = int(int64_t(y) * src.h / size), y1 = std::max(y0 + 1, int(int64_t(y + 1) * src.h / size));
        for (int x = 0; x < size; ++x) {
            int x0 = int(int64_t(x) * src.w / size), x1 = std::max(x0 + 1, int(int64_t(x + 1) * src.w / size));
            // Large sources: sample at most 16 x 16 points of the area.
            int sy = std::max(1, (y1 - y0) / 16), sx = std::max(1, (x1 - x0) / 16);
            long r = 0, g = 0, b = 0, n = 0;
            for (int yy = y0; yy < y1; yy += sy)
                for (int xx = x0; xx < x1; xx += sx) {
                    GbmRgb c = pixel_colour(src, xx, yy);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            uint8_t* row = out.top_row(y);
            row[3 * x] = uint8_t((b + n / 2) / n);
            row[3 * x + 1] = uint8_t((g + n / 2) / n);
            row[3 * x + 2] = uint8_t((r + n / 2) / n);
        }
    }
    return out;
}

Bytes icon_file(const Picture& pic) {
    int colours = 1 << pic.bpp;
    uint32_t xorBytes = uint32_t(pic.data.size());
    uint32_t andStride = uint32_t(row_bytes(pic.w, 1));
    uint32_t andBytes = andStride * uint32_t(pic.h);
    uint32_t imageBytes = 40 + 4 * uint32_t(colours) + xorBytes + andBytes;
    Writer w;
    w.le16(0);
    w.le16(1);  // icon
    w.le16(1);  // one image
    w.u8(pic.w >= 256 ? 0 : pic.w);
    w.u8(pic.h >= 256 ? 0 : pic.h);
    w.u8(colours >= 256 ? 0 : colours);
    w.u8(0);
    w.le16(1);
    w.le16(pic.bpp);
    w.le32(imageBytes);
    w.le32(22);
    w.le32(40);
    w.le32(uint32_t(pic.w));
    w.le32(uint32_t(pic.h * 2));  // colour bitmap and mask
    w.le16(1);
    w.le16(pic.bpp);
    w.le32(0);
    w.le32(xorBytes + andBytes);
    w.le32(0);
    w.le32(0);
    w.le32(0);
    w.le32(0);
    for (const auto& c : pic.palette) {
        w.u8(c.b);
        w.u8(c.g);
        w.u8(c.r);
        w.u8(0);
    }
    w.bytes(pic.data.data(), pic.data.size());
    for (uint32_t i = 0; i < andBytes; ++i) w.u8(0);
    return std::move(w.buffer());
}

}  // namespace

tram::WriteResult write_icon(const std::string& input, const std::string& output, int size, int nbcolors) {
    gbm_init();
    auto result_of = [](int err) {
        return err == kGbmOk ? tram::WriteResult::written() : tram::WriteResult::failed(last_error());
    };
    if (input.empty() || output.empty()) return result_of(fail(kGbmErrBadArg, "icon writer: no file name"));
    if (size < 1 || size > 256) size = kDefaultSize;
    int bits = nbcolors == 2 ? 1 : nbcolors == 16 ? 4 : 8;
    Picture src;
    int err = load_picture(input, src);
    if (err) return result_of(err);
    Picture scaled = scale(src, size);
    GbmRgb palette[256];
    if (bits == 1) {
        palette[0] = {0, 0, 0};
        palette[1] = {255, 255, 255};
    } else if (bits == 4) {
        std::copy(vga_palette(), vga_palette() + 16, palette);
    } else {
        palette_for_256(scaled, palette);
    }
    Picture icon;
    if (!map_to_palette(scaled, bits, palette, icon)) return result_of(fail(kGbmErrMem, "icon writer: no memory"));
    err = write_file_atomically(output, icon_file(icon));
    gbm_deinit();
    return result_of(err);
}

}  // namespace tmgraphb
