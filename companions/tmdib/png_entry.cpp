// PNG pictures stored inside cursor and icon files (as cursor themes store their larger or
// deeper frames), decoded with libpng's simplified interface whatever their colour type.
#include <png.h>

#include <memory>

#include "tmdib/dib.h"

namespace tmdib {

namespace {
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kSideLimit = 4096;
}  // namespace

bool is_png(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, kSignature, 8) == 0; }

bool png_size(const uint8_t* data, size_t size, int& width, int& height) {
    // The signature, then the IHDR chunk: length, "IHDR", width, height (big-endian).
    if (!is_png(data, size) || size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    const uint32_t w = be(16), h = be(20);
    if (w == 0 || h == 0 || w > kSideLimit || h > kSideLimit) return false;
    width = int(w);
    height = int(h);
    return true;
}

Picture* decode_png(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    if (!png_size(data, size, width, height)) return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
    if (image.width != uint32_t(width) || image.height != uint32_t(height)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    auto picture = std::make_unique<Picture>();
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(size_t(width) * size_t(height));
    if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    for (auto& p : picture->pixels) {
        const auto* b = reinterpret_cast<const uint8_t*>(&p);
        p = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    }
    return picture.release();
}

}  // namespace tmdib
