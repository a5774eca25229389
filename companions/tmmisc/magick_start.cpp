// The imaging library: started once, by whichever codec needs it first; and a picture read
// through it as colour indices.
#include <magick/MagickCore.h>

#include <mutex>

#include "tmmisc/misc_io.h"

namespace tmmisc {

void ensure_magick() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (IsMagickCoreInstantiated() == MagickFalse) {
            MagickCoreGenesis(nullptr, MagickFalse);
            SetWarningHandler(nullptr);  // no library chatter on the terminal
        }
    });
}

bool read_indexed(const std::string& bytes, const char* coder, IndexedPicture& picture) {
    ensure_magick();
    ImageInfo* info = AcquireImageInfo();
    ExceptionInfo* exception = AcquireExceptionInfo();
    CopyMagickString(info->magick, coder, MaxTextExtent);
    const std::string name = std::string(coder) + ":picture";
    CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
    Image* image = BlobToImage(info, bytes.data(), bytes.size(), exception);
    bool ok = image != nullptr;
    // More than 256 colours, or none listed: the library picks the 256 that serve best.
    // A full-depth colour tree without dithering keeps a picture of at most 256 colours exact.
    if (ok && (image->storage_class != PseudoClass || image->colors == 0 || image->colors > 256)) {
        QuantizeInfo* quantize = AcquireQuantizeInfo(info);
        quantize->number_colors = 256;
        quantize->tree_depth = 8;
        quantize->dither = MagickFalse;
        quantize->dither_method = NoDitherMethod;
        ok = QuantizeImage(quantize, image) != MagickFalse && image->storage_class == PseudoClass &&
             image->colors > 0 && image->colors <= 256;
        DestroyQuantizeInfo(quantize);
    }
    if (ok) {
        picture.width = image->columns;
        picture.height = image->rows;
        picture.palette.clear();
        for (size_t i = 0; i < image->colors; ++i) {
            picture.palette += char(ScaleQuantumToChar(image->colormap[i].red));
            picture.palette += char(ScaleQuantumToChar(image->colormap[i].green));
            picture.palette += char(ScaleQuantumToChar(image->colormap[i].blue));
        }
        picture.indices.assign(picture.width * picture.height, '\0');
        for (size_t y = 0; ok && y < picture.height; ++y) {
            const IndexPacket* indexes = GetVirtualPixels(image, 0, ssize_t(y), image->columns, 1, exception)
                                             ? GetVirtualIndexQueue(image)
                                             : nullptr;
            ok = indexes != nullptr;
            for (size_t x = 0; ok && x < picture.width; ++x) {
                const size_t index = size_t(GetPixelIndex(indexes + x));
                ok = index < image->colors;
                picture.indices[y * picture.width + x] = char(index);
            }
        }
    }
    if (image) DestroyImageList(image);
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    return ok;
}

}  // namespace tmmisc
