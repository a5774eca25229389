#include "tmraw/develop.h"

#include <libraw/libraw.h>

#include <memory>

namespace tmraw {
namespace {

// LibRaw reports a short or broken file through this callback (its default prints to the
// standard error); the failed call's result says the same.
void ignore_data_error(void*, const char*, int) {}

struct ImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

}  // namespace

Outcome develop(std::string_view bytes, const DevelopSettings& settings, Developed* out, std::string* why) {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(ignore_data_error, nullptr);
    const int bits = settings.bits == 16 ? 16 : 8;
    raw->imgdata.params.use_camera_wb = settings.cameraWhiteBalance ? 1 : 0;
    raw->imgdata.params.output_bps = bits;
    // LibRaw keeps the pointer while the picture is open; it does not write through it.
    int rc = raw->open_buffer(const_cast<char*>(bytes.data()), bytes.size());
    if (rc == LIBRAW_FILE_UNSUPPORTED) return Outcome::Unknown;
    auto damaged = [&](int code) {
        *why = code == LIBRAW_IO_ERROR ? "its data ends early" : libraw_strerror(code);
        return Outcome::Damaged;
    };
    if (rc != LIBRAW_SUCCESS) return damaged(rc);
    if ((rc = raw->unpack()) != LIBRAW_SUCCESS) return damaged(rc);
    if ((rc = raw->dcraw_process()) != LIBRAW_SUCCESS) return damaged(rc);
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, ImageDeleter> image(raw->dcraw_make_mem_image(&error));
    if (!image) return damaged(error);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != bits || image->width == 0 ||
        image->height == 0 || image->data_size != size_t(image->width) * image->height * 3 * (bits / 8))
        return damaged(LIBRAW_UNSPECIFIED_ERROR);
    out->width = image->width;
    out->height = image->height;
    out->bits = bits;
    out->rgb.assign(reinterpret_cast<const char*>(image->data), image->data_size);
    return Outcome::Developed;
}

bool identifies(const char* path) {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(ignore_data_error, nullptr);
    return raw->open_file(path) == LIBRAW_SUCCESS;
}

}  // namespace tmraw
