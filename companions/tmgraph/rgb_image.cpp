// A picture of the library made from 8-bit RGB pixels that a reader of ours decoded.
#include <algorithm>

#include "codecs.h"

namespace tmgraph::detail {

// Not ConstituteImage: past the resource limits that one hands a destroyed picture on and
// fails an assertion of the library.
::Image* image_from_rgb(const std::string& path, std::size_t width, std::size_t height, const void* rgb) {
    ::ImageInfo* info = AcquireImageInfo();
    ::Image* image = AcquireImage(info);
    DestroyImageInfo(info);
    if (image == nullptr) return nullptr;
    if (SetImageExtent(image, width, height) == MagickFalse ||
        ImportImagePixels(image, 0, 0, width, height, "RGB", CharPixel, rgb) == MagickFalse) {
        std::string why = image->exception.reason ? image->exception.reason : "no memory for its pixels";
        why = why.substr(0, std::min(why.find(" `"), why.find(" @ ")));  // not the library's name and line
        set_error(path, "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels cannot be held (" + why + ")");
        DestroyImage(image);
        return nullptr;
    }
    image->depth = 8;  // as the pixels came; the library's own default is its quantum
    return image;
}

}  // namespace tmgraph::detail
