// GEM raster and Ventura pictures (.img, .gem). Reads 1 to 8 planes with the run-length
// items of the format (solid runs, pattern runs, literal runs, vertical replication), the
// XIMG RGB palette when present, else black on white for one plane and the 16 VDI colours
// for more. Writes one plane with the plain 8-word header (set bits are the darker colour)
// and 4 or 8 planes with an XIMG palette.
#include <algorithm>
#include <cstring>

#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

// The VDI default colours, indices 0 to 15.
const GbmRgb kVdiColours[16] = {
    {255, 255, 255}, {0, 0, 0},     {0, 0, 255},     {0, 255, 0},     {255, 0, 0}, {255, 255, 0},
    {0, 255, 255},   {255, 0, 255}, {192, 192, 192}, {128, 128, 128}, {0, 0, 128}, {0, 128, 0},
    {128, 0, 0},     {128, 128, 0}, {0, 128, 128},   {128, 0, 128},
};  // stored b, g, r: white, black, red, green, blue, cyan, yellow, magenta, then darker

int read_gem(const Bytes& file, const std::string&, const Options&, Picture& pic) {
    Reader in(file);
    int version = in.be16();
    int headerWords = in.be16();
    int planes = in.be16();
    int patternLen = in.be16();
    in.skip(4);
    int width = in.be16();
    int lines = in.be16();
    if (in.failed() || headerWords < 8 || version > 3) return fail(kGbmErrBadMagic, "GEM: bad header");
    if (planes < 1 || planes > 8) return fail(kGbmErrNotSupported, "GEM: unsupported number of planes");
    if (patternLen < 1 || patternLen > 8) return fail(kGbmErrBadMagic, "GEM: bad pattern length");
    int bpp = planes == 1 ? 1 : planes <= 4 ? 4 : 8;
    if (!pic.allocate(width, lines, bpp)) return fail(kGbmErrBadSize, "GEM: bad picture size");

    int colours = 1 << planes;
    if (planes == 1) {
        pic.palette[0] = {255, 255, 255};
        pic.palette[1] = {0, 0, 0};
    } else {
        for (int i = 0; i < colours; ++i) pic.palette[size_t(i)] = kVdiColours[i & 15];
    }
    if (headerWords >= 11 + 3 * colours) {
        Reader x(file);
        x.seek(16);
        if (x.be32() == 0x58494d47 /* XIMG */ && x.be16() == 0) {
            for (int i = 0; i < colours; ++i) {
                int r = std::min<int>(x.be16(), 1000), g = std::min<int>(x.be16(), 1000),
                    b = std::min<int>(x.be16(), 1000);
                pic.palette[size_t(i)] = {uint8_t((b * 255 + 500) / 1000), uint8_t((g * 255 + 500) / 1000),
                                          uint8_t((r * 255 + 500) / 1000)};
            }
        }
    }
    if (!in.seek(size_t(headerWords) * 2)) return fail(kGbmErrRead, "GEM: header cut short");

    size_t bpl = size_t(width + 7) / 8;
    Bytes line(bpl * size_t(planes));
    int y = 0;
    while (y < lines) {
        int repeat = 1;
        size_t at = 0;
        std::fill(line.begin(), line.end(), 0);
        while (at < line.size()) {
            uint8_t b = in.u8();
            if (in.failed()) return fail(kGbmErrRead, "GEM: data cut short");
            if (b == 0) {
                uint8_t n = in.u8();
                if (n == 0) {
                    if (in.u8() != 0xff) return fail(kGbmErrBadMagic, "GEM: bad replication item");
                    repeat = in.u8();
                    continue;
                }
                if (size_t(patternLen) > in.left()) return fail(kGbmErrRead, "GEM: data cut short");
                for (int k = 0; k < n; ++k)
                    for (int j = 0; j < patternLen && at < line.size(); ++j) line[at++] = in.here()[j];
                in.skip(size_t(patternLen));
            } else if (b == 0x80) {
                size_t n = in.u8();
                if (n > in.left()) return fail(kGbmErrRead, "GEM: data cut short");
                size_t k = std::min(n, line.size() - at);
                in.bytes(line.data() + at, k);
                in.skip(n - k);
                at += k;
            } else {
                size_t n = std::min<size_t>(b & 0x7f, line.size() - at);
                std::memset(line.data() + at, (b & 0x80) ? 0xff : 0, n);
                at += n;
            }
        }
        for (int r = 0; r < repeat && y < lines; ++r, ++y) {
            uint8_t* dst = pic.top_row(y);
            for (int x = 0; x < width; ++x) {
                int v = 0;
                for (int p = 0; p < planes; ++p)
                    v |= ((line[size_t(p) * bpl + size_t(x >> 3)] >> (7 - (x & 7))) & 1) << p;
                set_index(dst, x, bpp, uint8_t(v));
            }
        }
        if (in.failed()) return fail(kGbmErrRead, "GEM: data cut short");
    }
    return kGbmOk;
}

// One plane line: solid runs of 0x00 or 0xff bytes, literal runs for the rest.
void pack_plane(const uint8_t* p, size_t n, Writer& w) {
    size_t i = 0;
    while (i < n) {
        if (p[i] == 0 || p[i] == 0xff) {
            size_t run = 1;
            while (i + run < n && run < 127 && p[i + run] == p[i]) ++run;
            w.u8(int(run) | (p[i] ? 0x80 : 0));
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 255 && p[i + lit] != 0 && p[i + lit] != 0xff) ++lit;
        w.u8(0x80);
        w.u8(int(lit));
        w.bytes(p + i, lit);
        i += lit;
    }
}

int write_gem(const std::string&, const Picture& pic, const Options&, Bytes& out) {
    int planes = pic.bpp;
    int colours = 1 << planes;
    bool ximg = planes > 1;
    int headerWords = ximg ? 11 + 3 * colours : 8;
    // One plane: the file's set bits are the darker of the two colours.
    bool invert = planes == 1 && luma(pic.palette[0]) < luma(pic.palette[1]);
    Writer w;
    w.be16(1);
    w.be16(headerWords);
    w.be16(planes);
    w.be16(2);
    w.be16(85);
    w.be16(85);
    w.be16(pic.w);
    w.be16(pic.h);
    if (ximg) {
        w.text("XIMG");
        w.be16(0);
        for (const auto& c : pic.palette) {
            w.be16((c.r * 1000 + 127) / 255);
            w.be16((c.g * 1000 + 127) / 255);
            w.be16((c.b * 1000 + 127) / 255);
        }
    }
    size_t bpl = size_t(pic.w + 7) / 8;
    auto build = [&](int y, Bytes& line) {
        std::fill(line.begin(), line.end(), 0);
        const uint8_t* row = pic.top_row(y);
        for (int x = 0; x < pic.w; ++x) {
            int v = get_index(row, x, pic.bpp);
            if (invert) v ^= 1;
            for (int p = 0; p < planes; ++p)
                if ((v >> p) & 1) line[size_t(p) * bpl + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
        }
    };
    Bytes line(bpl * size_t(planes)), next(line.size());
    for (int y = 0; y < pic.h;) {
        build(y, line);
        int repeat = 1;
        while (y + repeat < pic.h && repeat < 255) {
            build(y + repeat, next);
            if (next != line) break;
            ++repeat;
        }
        if (repeat > 1) {
            w.u8(0);
            w.u8(0);
            w.u8(0xff);
            w.u8(repeat);
        }
        for (int p = 0; p < planes; ++p) pack_plane(line.data() + size_t(p) * bpl, bpl, w);
        y += repeat;
    }
    out = std::move(w.buffer());
    return kGbmOk;
}

}  // namespace

const Codec kGemCodec = {read_gem, write_gem};

}  // namespace tmgraphb
