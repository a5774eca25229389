// YUV12C M-Motion frame buffers (.vid): 12 bits a pixel, 4:1:1 colour. The layout is this
// library's reading of the format's name, kept symmetric between reader and writer:
//   16-byte header: "YUV12C", two zero bytes, x and y offset, width, height (16 bits each,
//   little-endian); then rows from the top, each a run of groups of four pixels
//   (the width rounded up to four): Y0 Y1 Y2 Y3 U V, full-range BT.601 (as JPEG).
// Reads as 24 bits; writes from any depth (palettes expanded). Colour is lossy.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

constexpr char kSignature[] = "YUV12C";
constexpr size_t kHeader = 16;

uint8_t clamp8(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

int read_vid(const Bytes& file, const std::string&, const Options&, Picture& pic) {
    Reader in(file);
    uint8_t sig[6];
    if (!in.bytes(sig, 6) || std::memcmp(sig, kSignature, 6) != 0)
        return fail(kGbmErrBadMagic, "VID: no YUV12C signature");
    in.skip(6);
    int w = in.le16(), h = in.le16();
    if (in.failed() || !pic.allocate(w, h, 24)) return fail(kGbmErrBadSize, "VID: bad picture size");
    size_t groups = size_t(w + 3) / 4;
    size_t rowSize = groups * 6;
    if (!in.seek(kHeader) || in.left() / rowSize < size_t(h)) return fail(kGbmErrRead, "VID: data cut short");
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = in.here() + size_t(y) * rowSize;
        uint8_t* dst = pic.top_row(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* g = src + size_t(x / 4) * 6;
            double Y = g[x % 4], U = g[4] - 128.0, V = g[5] - 128.0;
            dst[3 * x + 2] = clamp8(Y + 1.402 * V);
            dst[3 * x + 1] = clamp8(Y - 0.344136 * U - 0.714136 * V);
            dst[3 * x] = clamp8(Y + 1.772 * U);
        }
    }
    return kGbmOk;
}

int write_vid(const std::string&, const Picture& pic, const Options&, Bytes& out) {
    if (pic.w > 65535 || pic.h > 65535) return fail(kGbmErrBadSize, "VID: picture too large");
    Writer w;
    w.text(kSignature);
    w.le16(0);
    w.le16(0);
    w.le16(0);
    w.le16(pic.w);
    w.le16(pic.h);
    for (int y = 0; y < pic.h; ++y) {
        for (int gx = 0; gx < pic.w; gx += 4) {
            double u = 0, v = 0;
            for (int k = 0; k < 4; ++k) {
                GbmRgb c = pixel_colour(pic, std::min(gx + k, pic.w - 1), y);
                w.u8(clamp8(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
                u += -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
                v += 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
            }
            w.u8(clamp8(128 + u / 4));
            w.u8(clamp8(128 + v / 4));
        }
    }
    out = std::move(w.buffer());
    return kGbmOk;
}

}  // namespace

const Codec kVidCodec = {read_vid, write_vid};

}  // namespace tmgraphb
