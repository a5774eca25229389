// IBM Image Access eXecutive pictures (.iax): 8-bit grey levels, rows from the top, no
// header. The width is not in the file: it is the option "width=" (default 512, the
// frame width of the format's scanners); the height is the file size over the width, and
// a size that is not a whole number of rows is refused. The writer stores the grey level
// (luma) of each pixel's palette colour.
#include <cstring>

#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

constexpr long kDefaultWidth = 512;

int read_iax(const Bytes& file, const std::string&, const Options& opt, Picture& pic) {
    long w = opt.number("width", kDefaultWidth);
    if (w <= 0 || w > kMaxSide) return fail(kGbmErrBadOption, "IAX: bad width option");
    if (file.empty() || file.size() % size_t(w) != 0)
        return fail(kGbmErrBadSize, "IAX: the file is not a whole number of rows");
    size_t h = file.size() / size_t(w);
    if (h > size_t(kMaxSide) || !pic.allocate(int(w), int(h), 8)) return fail(kGbmErrBadSize, "IAX: bad picture size");
    for (int i = 0; i < 256; ++i) pic.palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    for (int y = 0; y < pic.h; ++y) std::memcpy(pic.top_row(y), file.data() + size_t(y) * size_t(w), size_t(w));
    return kGbmOk;
}

int write_iax(const std::string&, const Picture& pic, const Options&, Bytes& out) {
    uint8_t grey[256];
    for (size_t i = 0; i < 256; ++i) grey[i] = uint8_t(luma(pic.palette[i]));
    out.resize(size_t(pic.w) * size_t(pic.h));
    for (int y = 0; y < pic.h; ++y) {
        const uint8_t* row = pic.top_row(y);
        for (int x = 0; x < pic.w; ++x) out[size_t(y) * size_t(pic.w) + size_t(x)] = grey[row[x]];
    }
    return kGbmOk;
}

}  // namespace

const Codec kIaxCodec = {read_iax, write_iax};

}  // namespace tmgraphb
