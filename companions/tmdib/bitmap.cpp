// Pictures as BMP files: the capture of a surface, the BMP writer and the BMP reader that
// stands in for loading a bitmap from a file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/bmp_codec.h"
#include "common/bmp_header.h"
#include "common/temp_target.h"
#include "tmdib/bytes.h"
#include "tmdib/tmdib.h"
#include "tmdib/dib.h"

namespace tmdib {

void release(Picture* picture) { delete picture; }

std::optional<Picture> capture(const Surface& window, int width, int height) {
    if (width <= 0 || height <= 0 || width > window.width || height > window.height) return std::nullopt;
    if (window.pixels.size() != size_t(window.width) * size_t(window.height)) return std::nullopt;
    Picture picture{width, height, 0, 0, {}};
    picture.pixels.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.pixels.push_back(window.pixels[size_t(y) * window.width + x]);
    return picture;
}

std::string bmp_bytes(const Picture& picture) {
    bool alpha = false;
    for (uint32_t p : picture.pixels) alpha = alpha || (p >> 24) != 0xFF;
    const int bpp = alpha ? 32 : 24;
    const uint32_t stride = tram::bmp::row_bytes(picture.width, bpp);
    // The V4 header carries the alpha mask.
    std::string out = tram::bmp::headers(picture.width, picture.height, bpp, 0, alpha);
    for (int y = picture.height - 1; y >= 0; --y) {
        size_t rowStart = out.size();
        for (int x = 0; x < picture.width; ++x) {
            uint32_t p = picture.pixels[size_t(y) * picture.width + x];
            out += char(p & 0xFF);
            out += char(p >> 8 & 0xFF);
            out += char(p >> 16 & 0xFF);
            if (alpha) out += char(p >> 24);
        }
        out.append(stride - (out.size() - rowStart), '\0');
    }
    return out;
}

tram::WriteResult write_bmp(const Picture& picture, const std::string& bmp) {
    if (bmp.empty() || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        return tram::WriteResult::failed("Tmdib: no picture to write");
    std::string why;
    if (!tram::write_whole_file(bmp, bmp_bytes(picture), &why)) return tram::WriteResult::failed(why);
    return tram::WriteResult::written();
}

namespace {

Picture* mask_only(const uint8_t* mask, int32_t width, int32_t height, size_t maskStride) {
    auto picture = std::make_unique<Picture>();
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(size_t(width) * size_t(height));
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* bits = mask + maskStride * size_t(row);
        const int32_t y = height - 1 - row;
        for (int32_t x = 0; x < width; ++x)
            picture->pixels[size_t(y) * width + x] = (bits[x / 8] >> (7 - x % 8) & 1) ? 0x00000000u : 0xFF000000u;
    }
    return picture.release();
}

}  // namespace

// One device-independent bitmap: the header at data, pixels from bits on, read by the
// companions' one BMP reader. A cursor's bitmap has twice its height (the colour rows, then
// the AND mask).
Picture* decode_dib(const uint8_t* data, size_t size, size_t header, size_t bitsOffset, bool withMask, int rows) {
    if (!le::has(size, header, 16)) return nullptr;
    const uint32_t headerSize = le::u32(data + header);
    if (withMask && headerSize < 40) return nullptr;
    int rowsDecoded = 0;
    if (withMask) {
        // A cursor's header counts the colour rows and the mask rows, though some writers
        // give the picture's own height, as the directory does. Its rows run bottom-up.
        const int32_t height = le::s32(data + header + 8);
        if (height <= 0) return nullptr;
        rowsDecoded = rows > 0 && rows == height ? height : height / 2;
        if (rowsDecoded <= 0) return nullptr;
    }
    tram::bmp::DibInfo info;
    std::string why;
    if (!tram::bmp::read_dib_info(data, size, header, bitsOffset, rowsDecoded,
                                  tram::bmp::Limits{16384, int64_t{1} << 28}, info, why))
        return nullptr;
    const int32_t width = info.width, height = info.height;
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    const bool maskPresent =
        withMask && le::has(size, info.bits + info.stride * size_t(height), maskStride * size_t(height));
    // A monochrome cursor may hold its AND mask alone: black where the mask is clear,
    // transparent where it is set.
    if (withMask && info.bpp == 1 && !maskPresent) return mask_only(data + info.bits, width, height, maskStride);

    auto picture = std::make_unique<Picture>();
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(size_t(width) * size_t(height));
    bool anyAlpha = false;
    const bool decoded = tram::bmp::decode_dib_rows(
        data, size, info,
        [&](int y, const uint8_t* indices, const uint32_t* argb) {
            uint32_t* out = picture->pixels.data() + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; ++x) {
                if (indices) {
                    // An index beyond the table is its first colour.
                    const unsigned index = indices[x] < info.palette.size() ? indices[x] : 0;
                    const tram::bmp::Colour& c = info.palette[index];
                    out[x] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
                } else {
                    out[x] = argb[x];
                    anyAlpha = anyAlpha || (info.bpp == 32 && argb[x] >> 24 != 0);
                }
            }
        },
        why);
    if (!decoded) return nullptr;
    // 32-bit pixels carry their own alpha; a bitmap whose alpha is all zero does not.
    if (info.bpp == 32 && !anyAlpha)
        for (auto& p : picture->pixels) p |= 0xFF000000u;
    if (maskPresent && !(info.bpp == 32 && anyAlpha)) {
        const size_t maskStart = info.bits + info.stride * size_t(height);
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* mask = data + maskStart + maskStride * size_t(row);
            const int32_t y = height - 1 - row;
            for (int32_t x = 0; x < width; ++x)
                if (mask[x / 8] >> (7 - x % 8) & 1) picture->pixels[size_t(y) * width + x] &= 0x00FFFFFFu;
        }
    }
    return picture.release();
}

Picture* read_bmp(const uint8_t* data, size_t size) {
    if (!le::has(size, 0, 14) || data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint32_t bits = le::u32(data + 10);
    if (bits >= size) return nullptr;
    return decode_dib(data, size, 14, bits, false);
}

bool read_whole(const std::string& path, std::string& bytes, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length < 0 || size_t(length) > limit) return false;
    in.seekg(0);
    bytes.resize(size_t(length));
    return bool(in.read(bytes.data(), length));
}

std::optional<Picture> taken(Picture* picture) {
    std::unique_ptr<Picture> owned(picture);
    if (!owned) return std::nullopt;
    return std::move(*owned);
}

std::optional<Picture> load_bmp(const std::string& bmp) {
    std::string bytes;
    if (!read_whole(bmp, bytes, size_t(1) << 31)) return std::nullopt;
    return taken(read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tmdib
