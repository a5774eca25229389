// Windows and OS/2 bitmaps (.bmp, .vga, .bga), read by the companions' one BMP reader
// (common/bmp_codec.h); 16 and 32 bits come out as 24. Writes uncompressed Windows 3
// bitmaps (40-byte header) at 1, 4, 8 and 24 bits.
#include <cstring>

#include "common/bmp_codec.h"
#include "common/bmp_header.h"
#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

int read_bmp(const Bytes& file, const std::string&, const Options&, Picture& pic) {
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') return fail(kGbmErrBadMagic, "bitmap: no BM signature");
    const uint32_t bits =
        uint32_t(file[10]) | uint32_t(file[11]) << 8 | uint32_t(file[12]) << 16 | uint32_t(file[13]) << 24;
    tram::bmp::DibInfo info;
    std::string why;
    const tram::bmp::Limits limits{kMaxSide, kMaxPixels};
    // The offset of the bits is the file header's; 0 there means right after the table.
    if (!tram::bmp::read_dib_info(file.data(), file.size(), 14, bits, 0, limits, info, why)) {
        using tram::bmp::DibFault;
        const int err = info.fault == DibFault::BadHeader     ? kGbmErrBadMagic
                        : info.fault == DibFault::Unsupported ? kGbmErrNotSupported
                        : info.fault == DibFault::BadSize     ? kGbmErrBadSize
                                                              : kGbmErrRead;
        return fail(err, why);
    }
    if (!pic.allocate(info.width, info.height, info.bpp > 8 ? 24 : info.bpp))
        return fail(kGbmErrBadSize, "bitmap: bad picture size");
    for (size_t i = 0; i < info.palette.size(); ++i)
        pic.palette[i] = GbmRgb{info.palette[i].b, info.palette[i].g, info.palette[i].r};
    // 16 and 32 bits come out as 24; the indices of 1, 4 and 8 bits stay as they are.
    const bool decoded = tram::bmp::decode_dib_rows(
        file.data(), file.size(), info,
        [&pic](int y, const uint8_t* indices, const uint32_t* argb) {
            uint8_t* dst = pic.top_row(y);
            for (int x = 0; x < pic.w; ++x) {
                if (indices) {
                    set_index(dst, x, pic.bpp, indices[x]);
                    continue;
                }
                dst[3 * x] = uint8_t(argb[x]);
                dst[3 * x + 1] = uint8_t(argb[x] >> 8);
                dst[3 * x + 2] = uint8_t(argb[x] >> 16);
            }
        },
        why);
    return decoded ? kGbmOk : fail(kGbmErrRead, why);
}

int write_bmp(const std::string&, const Picture& pic, const Options&, Bytes& out) {
    Writer w;
    uint32_t colours = pic.bpp <= 8 ? 1u << pic.bpp : 0;
    const std::string headers = tram::bmp::headers(pic.w, pic.h, pic.bpp, colours);
    w.bytes(reinterpret_cast<const uint8_t*>(headers.data()), headers.size());
    for (uint32_t i = 0; i < colours; ++i) {
        w.u8(pic.palette[i].b);
        w.u8(pic.palette[i].g);
        w.u8(pic.palette[i].r);
        w.u8(0);
    }
    w.bytes(pic.data.data(), pic.data.size());
    out = std::move(w.buffer());
    return kGbmOk;
}

}  // namespace

const Codec kBmpCodec = {read_bmp, write_bmp};

}  // namespace tmgraphb
