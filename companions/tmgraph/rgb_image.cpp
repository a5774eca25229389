// A picture of the library made from 8-bit RGB pixels that a reader of ours decoded.
#include "codecs.h"

namespace tmgraph::detail {

// Not ConstituteImage: past the resource limits that one hands a destroyed picture on and
// fails an assertion of the library.
::Image* image_from_rgb(std::size_t width, std::size_t height, const void* rgb, ExceptionInfo* exception) {
    ::ImageInfo* info = AcquireImageInfo();
    ::Image* image = AcquireImage(info);
    DestroyImageInfo(info);
    if (image == nullptr) return nullptr;
    if (SetImageExtent(image, width, height) == MagickFalse ||
        ImportImagePixels(image, 0, 0, width, height, "RGB", CharPixel, rgb) == MagickFalse) {
        InheritException(exception, &image->exception);
        DestroyImage(image);
        return nullptr;
    }
    image->depth = 8;  // as the pixels came; the library's own default is its quantum
    return image;
}

}  // namespace tmgraph::detail
