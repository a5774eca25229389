// Windows and OS/2 bitmaps (.bmp, .vga, .bga). Reads OS/2 1.x (12-byte header), OS/2 2.x
// and Windows headers (16 to 124 bytes) at 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8,
// bottom-up and top-down rows; 16 and 32 bits come out as 24. Writes uncompressed
// Windows 3 bitmaps (40-byte header) at 1, 4, 8 and 24 bits.
#include <cstring>

#include "common/bmp_header.h"
#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

struct Mask {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Mask(uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint8_t take(uint32_t v) const {
        if (!bits) return 0;
        uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return uint8_t(x >> (bits - 8));
        return uint8_t((x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

// Run-length data into a bottom-up picture of 4 or 8 bits. Pixels outside the picture are
// dropped; running out of data before the end marker is an error.
int decode_rle(Reader& in, Picture& pic, bool four) {
    int x = 0, y = 0;  // y counts rows from the bottom, as the file does
    auto put = [&](uint8_t v) {
        if (x < pic.w && y < pic.h) set_index(pic.data.data() + size_t(y) * size_t(pic.stride()), x, pic.bpp, v);
        ++x;
    };
    while (y < pic.h) {
        uint8_t n = in.u8(), c = in.u8();
        if (in.failed()) return fail(kGbmErrRead, "bitmap: run-length data ends early");
        if (n > 0) {
            for (int i = 0; i < n; ++i) put(four ? ((i & 1) ? c & 15 : c >> 4) : c);
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return kGbmOk;
        } else if (c == 2) {
            int dx = in.u8(), dy = in.u8();
            if (in.failed()) return fail(kGbmErrRead, "bitmap: run-length data ends early");
            x += dx;
            y += dy;
        } else {
            int bytes = four ? (c + 1) / 2 : c;
            if (size_t(bytes) > in.left()) return fail(kGbmErrRead, "bitmap: run-length data ends early");
            for (int i = 0; i < c; ++i) {
                uint8_t b = in.here()[four ? i / 2 : i];
                put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
            }
            in.skip(size_t((bytes + 1) & ~1));
            if (in.failed() && y < pic.h - 1) return fail(kGbmErrRead, "bitmap: run-length data ends early");
        }
    }
    return kGbmOk;
}

int read_bmp(const Bytes& file, const std::string&, const Options&, Picture& pic) {
    Reader in(file);
    if (in.u8() != 'B' || in.u8() != 'M') return fail(kGbmErrBadMagic, "bitmap: no BM signature");
    in.skip(8);
    uint32_t offBits = in.le32();
    uint32_t hdr = in.le32();
    if (in.failed() || hdr < 12 || hdr > 4096) return fail(kGbmErrBadMagic, "bitmap: bad header size");
    int64_t w, h;
    int bpp;
    uint32_t comp = kRgb, clrUsed = 0;
    bool os2old = hdr == 12;
    if (os2old) {
        w = in.le16();
        h = in.le16();
        in.le16();
        bpp = in.le16();
    } else {
        w = int32_t(in.le32());
        h = int32_t(in.le32());
        in.le16();
        bpp = in.le16();
        if (hdr >= 20) comp = in.le32();
        if (hdr >= 36) {
            in.skip(12);
            clrUsed = in.le32();
        }
    }
    if (in.failed()) return fail(kGbmErrRead, "bitmap: header cut short");
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (hdr == 64 && comp >= 3) return fail(kGbmErrNotSupported, "bitmap: OS/2 compression not supported");
    bool rle = comp == kRle8 || comp == kRle4;
    if ((comp == kRle8 && bpp != 8) || (comp == kRle4 && bpp != 4) ||
        (comp == kBitfields && bpp != 16 && bpp != 32) || comp > kBitfields || (rle && topDown))
        return fail(kGbmErrNotSupported, "bitmap: unsupported compression");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(kGbmErrNotSupported, "bitmap: unsupported depth");
    int outBpp = bpp > 8 ? 24 : bpp;
    if (w > kMaxSide || h > kMaxSide || !pic.allocate(int(w), int(h), outBpp))
        return fail(kGbmErrBadSize, "bitmap: bad picture size");

    // Masks of 16 and 32-bit pictures: after a 40-byte header, or inside a longer one.
    uint32_t masks[3] = {0, 0, 0};
    if (comp == kBitfields) {
        Reader m(file);
        m.seek(14 + 40);
        for (auto& v : masks) v = m.le32();
        if (m.failed()) return fail(kGbmErrRead, "bitmap: masks cut short");
        if (hdr == 40) hdr += 12;
    } else if (bpp == 16) {
        masks[0] = 0x7c00; masks[1] = 0x03e0; masks[2] = 0x001f;
    } else if (bpp == 32) {
        masks[0] = 0xff0000; masks[1] = 0xff00; masks[2] = 0xff;
    }

    if (bpp <= 8) {
        size_t entries = clrUsed && clrUsed < (1u << bpp) ? clrUsed : (1u << bpp);
        int entrySize = os2old ? 3 : 4;
        Reader p(file);
        p.seek(14 + hdr);
        for (size_t i = 0; i < entries; ++i) {
            GbmRgb c;
            c.b = p.u8(); c.g = p.u8(); c.r = p.u8();
            if (entrySize == 4) p.u8();
            if (p.failed()) return fail(kGbmErrRead, "bitmap: palette cut short");
            pic.palette[i] = c;
        }
    }

    Reader data(file);
    if (!data.seek(offBits)) return fail(kGbmErrRead, "bitmap: data offset beyond the end");
    if (rle) return decode_rle(data, pic, comp == kRle4);

    size_t srcStride = size_t(row_bytes(int(w), bpp));
    if (data.left() / srcStride < size_t(h)) return fail(kGbmErrRead, "bitmap: pixel data cut short");
    Mask mr(masks[0]), mg(masks[1]), mb(masks[2]);
    for (int row = 0; row < pic.h; ++row) {
        const uint8_t* src = data.here() + srcStride * size_t(row);
        uint8_t* dst = pic.data.data() + size_t(topDown ? pic.h - 1 - row : row) * size_t(pic.stride());
        if (bpp <= 8 || bpp == 24) {
            std::memcpy(dst, src, size_t(pic.stride()));
            continue;
        }
        for (int x = 0; x < pic.w; ++x) {
            uint32_t v = bpp == 16 ? uint32_t(src[2 * x] | (src[2 * x + 1] << 8))
                                   : uint32_t(src[4 * x] | (src[4 * x + 1] << 8) |
                                              (src[4 * x + 2] << 16) | (uint32_t(src[4 * x + 3]) << 24));
            dst[3 * x] = mb.take(v);
            dst[3 * x + 1] = mg.take(v);
            dst[3 * x + 2] = mr.take(v);
        }
    }
    return kGbmOk;
}

int write_bmp(const std::string&, const Picture& pic, const Options&, Bytes& out) {
    Writer w;
    uint32_t colours = pic.bpp <= 8 ? 1u << pic.bpp : 0;
    const std::string headers = tram::bmp::headers(pic.w, pic.h, pic.bpp, colours);
    w.bytes(reinterpret_cast<const uint8_t*>(headers.data()), headers.size());
    for (uint32_t i = 0; i < colours; ++i) {
        w.u8(pic.palette[i].b); w.u8(pic.palette[i].g); w.u8(pic.palette[i].r); w.u8(0);
    }
    w.bytes(pic.data.data(), pic.data.size());
    out = std::move(w.buffer());
    return kGbmOk;
}

}  // namespace

const Codec kBmpCodec = {read_bmp, write_bmp};

}  // namespace tmgraphb
