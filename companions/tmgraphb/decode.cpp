// The picture of a file the bitmap library reads, in memory: what a conversion to a BMP file
// would write, as RGB rows from the top.
#include <vector>

#include "common/damaged_text.h"
#include "tmgraphb/tmgraphb.h"

namespace tmgraphb {
namespace {

struct Session {
    int fd = -1;
    Session() { gbm_init(); }
    ~Session() {
        if (fd >= 0) gbm_io_close(fd);
        gbm_deinit();
    }
};

// A file of a type the library reads that does not decode: its reason, else what failed.
tram::DecodeResult damaged(const std::string& what) {
    const std::string detail = last_error();
    return tram::DecodeResult::failed(tram::damaged_text(detail.empty() ? what : detail));
}

tram::DecodeResult failed(const std::string& what) {
    const std::string detail = last_error();
    return tram::DecodeResult::failed(detail.empty() ? what : what + " (" + detail + ")");
}

}  // namespace

tram::DecodeResult decode(const std::string& input) {
    const std::string::size_type comma = input.find(',');
    const std::string name = input.substr(0, comma);
    const std::string options = comma == std::string::npos ? "" : input.substr(comma + 1);
    Session session;
    int type = 0;
    if (gbm_guess_filetype(name.c_str(), &type) != kGbmOk) return failed("the bitmap library does not read " + name);
    session.fd = gbm_io_open(name.c_str(), kGbmOpenRead);
    if (session.fd == -1) return failed("cannot open " + name);
    Gbm header;
    if (gbm_read_header(name.c_str(), session.fd, type, &header, options.c_str()) != kGbmOk)
        return damaged("the bitmap library cannot read its header");
    if (header.w <= 0 || header.h <= 0 || (header.bpp != 1 && header.bpp != 4 && header.bpp != 8 && header.bpp != 24))
        return tram::DecodeResult::failed("the bitmap library gave a picture of no size or depth it hands on");
    std::vector<GbmRgb> palette(256);
    if (gbm_read_palette(session.fd, type, &header, palette.data()) != kGbmOk)
        return damaged("the bitmap library cannot read its palette");
    const std::size_t rowBytes = std::size_t((header.w * header.bpp + 31) / 32) * 4;
    std::vector<unsigned char> data(rowBytes * std::size_t(header.h));
    if (gbm_read_data(session.fd, type, &header, data.data()) != kGbmOk)
        return damaged("the bitmap library cannot read its pixels");

    tram::DecodedPicture picture;
    picture.width = header.w;
    picture.height = header.h;
    picture.channels = 3;
    picture.depth = 8;
    picture.pixels.resize(picture.sampleCount());
    unsigned char* out = picture.pixels.data();
    // Rows come from the bottom; palette indices most significant bits first.
    for (int y = header.h - 1; y >= 0; --y) {
        const unsigned char* row = data.data() + rowBytes * std::size_t(y);
        for (int x = 0; x < header.w; ++x) {
            GbmRgb c;
            switch (header.bpp) {
                case 24:
                    c = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                    break;
                case 8:
                    c = palette[row[x]];
                    break;
                case 4:
                    c = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                    break;
                default:
                    c = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                    break;
            }
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
    }
    return tram::DecodeResult::decoded(std::move(picture));
}

}  // namespace tmgraphb
