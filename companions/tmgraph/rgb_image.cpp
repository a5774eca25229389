// A picture of the library made from 8-bit RGB pixels that a reader of ours decoded.
#include <algorithm>
#include <cstdio>

#include "codecs.h"
#include "common/decoded_picture.h"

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

namespace tmgraph {

using namespace detail;

Image* ImageFromPixels(const tram::DecodedPicture& picture, const std::string& name) {
    ensure_session();
    clear_error();
    clear_warning();
    if (!picture.valid()) {
        set_error(name, "the picture handed in has no valid size or pixels");
        return nullptr;
    }
    ::ImageInfo* info = AcquireImageInfo();
    ::Image* image = AcquireImage(info);
    DestroyImageInfo(info);
    if (image == nullptr) {
        set_error(name, "no memory for its pixels");
        return nullptr;
    }
    const auto width = std::size_t(picture.width), height = std::size_t(picture.height);
    const char* map = picture.channels == 1 ? "I" : picture.channels == 3 ? "RGB" : "RGBA";
    if (SetImageExtent(image, width, height) == MagickFalse ||
        ImportImagePixels(image, 0, 0, width, height, map, picture.depth == 16 ? ShortPixel : CharPixel,
                          picture.pixels.data()) == MagickFalse) {
        std::string why = image->exception.reason ? image->exception.reason : "no memory for its pixels";
        why = why.substr(0, std::min(why.find(" `"), why.find(" @ ")));
        set_error(name, "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels cannot be held (" + why + ")");
        ::DestroyImage(image);
        return nullptr;
    }
    // As the netpbm reader would have made it of the same pixels: grey stays grey, black
    // and white a two-colour palette.
    if (picture.channels == 1) SetImageColorspace(image, GRAYColorspace);
    if (picture.channels == 4) image->matte = MagickTrue;
    image->depth = picture.depth == 16 ? 16 : 8;
    if (picture.depth == 1) {
        SetImageType(image, BilevelType);
        image->depth = 1;
    }
    if (!picture.comment.empty()) SetImageProperty(image, "comment", picture.comment.c_str());
    // The library keeps EXIF as a JPEG segment holds it.
    const auto profile = [&](const char* key, const std::string& bytes) {
        if (bytes.empty()) return;
        StringInfo* info = AcquireStringInfo(bytes.size());
        SetStringInfoDatum(info, reinterpret_cast<const unsigned char*>(bytes.data()));
        SetImageProfile(image, key, info);
        DestroyStringInfo(info);
    };
    profile("exif", picture.exif.empty() ? std::string() : std::string("Exif\0\0", 6) + picture.exif);
    profile("icc", picture.icc);
    profile("xmp", picture.xmp);
    if (picture.orientation >= 1 && picture.orientation <= 8) image->orientation = OrientationType(picture.orientation);
    std::snprintf(image->filename, sizeof image->filename, "%s", name.c_str());
    std::snprintf(image->magick_filename, sizeof image->magick_filename, "%s", name.c_str());
    return reinterpret_cast<Image*>(image);
}

}  // namespace tmgraph
