#pragma once
// The one reader of Windows and OS/2 bitmaps, for every companion that decodes one (the
// bitmap library's BMP, VGA and BGA files; the BMP files, cursors and icons of Tmdib): OS/2
// 1.x headers (12 bytes, 3-byte colours), OS/2 2.x and Windows headers (16 to 4096 bytes)
// at 1, 4, 8, 16, 24 and 32 bits, uncompressed, RLE8, RLE4 or with bit-field masks, rows
// bottom-up or top-down. Every field is checked against the bytes there are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tram::bmp {

struct Colour {
    uint8_t b = 0, g = 0, r = 0;
};

// Why headers are refused.
enum class DibFault { None, BadHeader, Unsupported, BadSize, Truncated };

// What the headers say, checked against the bytes.
struct DibInfo {
    DibFault fault = DibFault::None;  // after read_dib_info failed
    int width = 0, height = 0;        // height: the rows decoded
    int bpp = 0;                      // the file's bits per pixel
    uint32_t compression = 0;         // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;
    std::vector<Colour> palette;       // bpp <= 8: the entries the file holds (at most 1 << bpp)
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha of 16 and 32 bits
    size_t bits = 0;                   // where the pixel data begins
    size_t stride = 0;                 // bytes of one uncompressed row
};

struct Limits {
    int maxSide = 32768;
    int64_t maxPixels = int64_t{1} << 26;
};

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

namespace detail {

inline bool has(size_t size, size_t offset, size_t count) { return offset <= size && count <= size - offset; }
inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One channel of a bit-field mask, scaled to eight bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint8_t take(uint32_t v) const {
        if (!bits) return 0;
        const uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return uint8_t(x >> (bits - 8));
        return uint8_t((x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

}  // namespace detail

// Reads the headers of the DIB whose bitmap header begins at header. bits is where its pixel
// data begins, 0 for right after the colour table; rows, when not 0, is the number of rows
// the caller knows the bitmap to have (a cursor's header counts its mask too).
inline bool read_dib_info(const uint8_t* data, size_t size, size_t header, size_t bits, int rows, const Limits& limits,
                          DibInfo& info, std::string& why) {
    using namespace detail;
    auto refuse = [&](DibFault fault, const char* text) {
        info.fault = fault;
        why = text;
        return false;
    };
    if (!has(size, header, 4)) return refuse(DibFault::Truncated, "bitmap: header cut short");
    const uint8_t* h = data + header;
    const uint32_t hdr = u32(h);
    if (hdr < 12 || hdr > 4096 || (hdr > 12 && hdr < 16)) return refuse(DibFault::BadHeader, "bitmap: bad header size");
    if (!has(size, header, hdr)) return refuse(DibFault::Truncated, "bitmap: header cut short");
    const bool core = hdr == 12;
    int64_t w, hgt;
    uint32_t clrUsed = 0;
    info.compression = kRgb;
    if (core) {
        w = u16(h + 4);
        hgt = u16(h + 6);
        info.bpp = u16(h + 10);
    } else {
        w = int32_t(u32(h + 4));
        hgt = int32_t(u32(h + 8));
        info.bpp = u16(h + 14);
        if (hdr >= 20) info.compression = u32(h + 16);
        if (hdr >= 36) clrUsed = u32(h + 32);
    }
    info.topDown = hgt < 0;
    if (info.topDown) hgt = -hgt;
    if (rows > 0) hgt = rows;
    const int bpp = info.bpp;
    const uint32_t comp = info.compression;
    if (hdr == 64 && comp >= 3) return refuse(DibFault::Unsupported, "bitmap: OS/2 compression not supported");
    const bool rle = comp == kRle8 || comp == kRle4;
    if ((comp == kRle8 && bpp != 8) || (comp == kRle4 && bpp != 4) || (comp == kBitfields && bpp != 16 && bpp != 32) ||
        comp > kBitfields || (rle && info.topDown))
        return refuse(DibFault::Unsupported, "bitmap: unsupported compression");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return refuse(DibFault::Unsupported, "bitmap: unsupported depth");
    if (w <= 0 || hgt <= 0 || w > limits.maxSide || hgt > limits.maxSide || w * hgt > limits.maxPixels)
        return refuse(DibFault::BadSize, "bitmap: bad picture size");
    info.width = int(w);
    info.height = int(hgt);
    info.stride = (size_t(w) * size_t(bpp) + 31) / 32 * 4;

    // Masks of 16 and 32 bits: after a 40-byte header, or inside a longer one.
    size_t palette = header + hdr;
    if (comp == kBitfields) {
        if (!has(size, header + 40, 12)) return refuse(DibFault::Truncated, "bitmap: masks cut short");
        for (int i = 0; i < 3; ++i) info.masks[i] = u32(data + header + 40 + 4 * i);
        if (hdr >= 56) info.masks[3] = u32(data + header + 52);
        if (hdr == 40) palette += 12;
    } else if (bpp == 16) {
        info.masks[0] = 0x7c00, info.masks[1] = 0x03e0, info.masks[2] = 0x001f;
    } else if (bpp == 32) {
        info.masks[0] = 0xff0000, info.masks[1] = 0xff00, info.masks[2] = 0xff;
    }
    info.palette.clear();
    if (bpp <= 8) {
        const size_t entries = clrUsed && clrUsed < (1u << bpp) ? clrUsed : (1u << bpp);
        const size_t entrySize = core ? 3 : 4;
        if (!has(size, palette, entries * entrySize)) return refuse(DibFault::Truncated, "bitmap: palette cut short");
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* c = data + palette + i * entrySize;
            info.palette.push_back({c[0], c[1], c[2]});
        }
        if (bits == 0) bits = palette + entries * entrySize;
    } else if (bits == 0) {
        bits = palette;
    }
    if (bits > size) return refuse(DibFault::Truncated, "bitmap: data offset beyond the end");
    info.bits = bits;
    if (!rle && (size - bits) / info.stride < size_t(hgt))
        return refuse(DibFault::Truncated, "bitmap: pixel data cut short");
    return true;
}

// The rows of the bitmap, top row first: to row(y, indices, nullptr) with one palette index
// a pixel at up to 8 bits (indices beyond the table as the file has them), else to
// row(y, nullptr, argb) with 0xAARRGGBB pixels; the alpha of 32-bit pixels is the file's
// (0 where it holds none), of the others 0xFF. Run-length data out of the picture is
// dropped; running out of it before its end marker fails.
using RowSink = std::function<void(int y, const uint8_t* indices, const uint32_t* argb)>;

inline bool decode_dib_rows(const uint8_t* data, size_t size, const DibInfo& info, const RowSink& row,
                            std::string& why) {
    using namespace detail;
    const int w = info.width, h = info.height, bpp = info.bpp;
    if (info.compression == kRle8 || info.compression == kRle4) {
        const bool four = info.compression == kRle4;
        std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);  // bottom row first, as the file counts
        int x = 0, y = 0;
        size_t at = info.bits;
        auto put = [&](uint8_t v) {
            if (x < w && y < h) pixels[size_t(y) * size_t(w) + size_t(x)] = v;
            ++x;
        };
        auto cut = [&why] { return why = "bitmap: run-length data ends early", false; };
        bool ended = false;
        while (y < h && !ended) {
            if (!has(size, at, 2)) return cut();
            const uint8_t n = data[at], c = data[at + 1];
            at += 2;
            if (n > 0) {
                for (int i = 0; i < n; ++i) put(four ? ((i & 1) ? c & 15 : c >> 4) : c);
            } else if (c == 0) {
                x = 0;
                ++y;
            } else if (c == 1) {
                ended = true;
            } else if (c == 2) {
                if (!has(size, at, 2)) return cut();
                x += data[at];
                y += data[at + 1];
                at += 2;
            } else {
                const size_t bytes = four ? (c + 1) / 2 : c;
                if (!has(size, at, bytes)) return cut();
                for (int i = 0; i < c; ++i) {
                    const uint8_t b = data[at + size_t(four ? i / 2 : i)];
                    put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
                }
                const size_t padded = (bytes + 1) & ~size_t(1);
                // The last row may end without the padding byte.
                if (!has(size, at, padded) && y < h - 1) return cut();
                at += std::min(padded, size - at);
            }
        }
        for (int top = 0; top < h; ++top) row(top, &pixels[size_t(h - 1 - top) * size_t(w)], nullptr);
        return true;
    }
    std::vector<uint8_t> indices(bpp <= 8 ? size_t(w) : 0);
    std::vector<uint32_t> argb(bpp > 8 ? size_t(w) : 0);
    const Channel r(info.masks[0]), g(info.masks[1]), b(info.masks[2]), a(info.masks[3]);
    for (int fileRow = 0; fileRow < h; ++fileRow) {
        const uint8_t* src = data + info.bits + info.stride * size_t(fileRow);
        const int y = info.topDown ? fileRow : h - 1 - fileRow;
        if (bpp <= 8) {
            for (int x = 0; x < w; ++x) {
                const size_t bit = size_t(x) * size_t(bpp);
                indices[size_t(x)] = uint8_t((src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
            }
            row(y, indices.data(), nullptr);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            uint32_t alpha = 0xFF;
            if (bpp == 24) {
                const uint8_t* c = src + size_t(x) * 3;
                v = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
                argb[size_t(x)] = 0xFF000000u | v;
                continue;
            }
            if (bpp == 16) {
                v = uint32_t(src[2 * x] | src[2 * x + 1] << 8);
            } else {
                v = u32(src + size_t(x) * 4);
                alpha = info.masks[3] ? a.take(v) : v >> 24;
            }
            argb[size_t(x)] = alpha << 24 | uint32_t(r.take(v)) << 16 | uint32_t(g.take(v)) << 8 | b.take(v);
        }
        row(y, nullptr, argb.data());
    }
    return true;
}

}  // namespace tram::bmp
