// Packed DIBs: a bitmap header, the palette and the bits, without the "BM" file header
// (the clipboard's CF_DIB, saved as .dib). The file header is computed from the bitmap
// header and the library's BMP coder reads the whole.
#include <cstdint>
#include <cstdio>
#include <string>

#include "codecs.h"
#include "common/bmp_header.h"

namespace tmgraph::detail {

::Image* read_packed_dib(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::string dib;
    if (!read_bytes(path, &dib)) {
        set_error(path, "cannot be read");
        return nullptr;
    }
    if (dib.compare(0, 2, "BM") == 0) return read_file("BMP", path, ii, exception);
    const std::string bmp = tram::bmp::bmp_of_packed_dib(dib);
    if (bmp.empty()) {
        set_error(path, "not a device-independent bitmap");
        return nullptr;
    }
    ::ImageInfo* info = CloneImageInfo(ii);
    std::snprintf(info->magick, sizeof info->magick, "BMP");
    std::snprintf(info->filename, sizeof info->filename, "BMP:%s", path.c_str());
    ::Image* image = BlobToImage(info, bmp.data(), bmp.size(), exception);
    DestroyImageInfo(info);
    if (image)
        for (::Image* p = image; p; p = p->next) std::snprintf(p->filename, sizeof p->filename, "%s", path.c_str());
    return image;
}

}  // namespace tmgraph::detail
