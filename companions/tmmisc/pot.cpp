// Fractint continuous potential files (.pot): a 16-bit potential picture of M x N saved as
// an ordinary GIF of 2M x N. The first M pixels of a line are the colour indices (the high
// byte of the potential), the next M the low bytes, which refine the heights of a 3D
// rendering without changing the colours. GIF coding is left to the imaging library; the
// colour map and the indices are carried over unchanged.
#include <magick/MagickCore.h>

#include <string>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

struct Exception {
    Exception() : info(AcquireExceptionInfo()) {}
    ~Exception() { DestroyExceptionInfo(info); }
    ExceptionInfo* info;
};
struct Picture {
    explicit Picture(Image* i = nullptr) : image(i) {}
    ~Picture() {
        if (image) DestroyImageList(image);
    }
    Image* image;
};

// The first picture of a GIF file, with its colour map; nullptr for anything else.
Image* read_gif(const std::string& path, ExceptionInfo* exception) {
    std::string bytes;
    if (!read_file(path, bytes) || bytes.size() < 6 || bytes.compare(0, 3, "GIF") != 0) return nullptr;
    ensure_magick();
    ImageInfo* info = AcquireImageInfo();
    CopyMagickString(info->magick, "GIF", MaxTextExtent);
    CopyMagickString(info->filename, "GIF:potential", MaxTextExtent);
    Image* image = BlobToImage(info, bytes.data(), bytes.size(), exception);
    DestroyImageInfo(info);
    if (image && (image->storage_class != PseudoClass || image->colors == 0 || image->colors > 256)) {
        DestroyImageList(image);
        return nullptr;
    }
    return image;
}

// A width x height picture with the colour map of from; pixel x of line y takes the index
// that index_at(x, y) gives.
template <typename IndexAt>
Image* indexed_like(const Image* from, size_t width, size_t height, IndexAt index_at, ExceptionInfo* exception) {
    Image* image = CloneImage(from, width, height, MagickTrue, exception);
    if (!image) return nullptr;
    for (size_t y = 0; y < height; ++y) {
        PixelPacket* q = QueueAuthenticPixels(image, 0, ssize_t(y), width, 1, exception);
        IndexPacket* indexes = GetAuthenticIndexQueue(image);
        bool ok = q && indexes;
        for (size_t x = 0; ok && x < width; ++x) {
            const long index = index_at(x, y);
            ok = index >= 0 && size_t(index) < image->colors;
            if (!ok) break;
            SetPixelIndex(indexes + x, IndexPacket(index));
            q[x] = image->colormap[index];
        }
        if (!ok || SyncAuthenticPixels(image, exception) == MagickFalse) {
            DestroyImage(image);
            return nullptr;
        }
    }
    return image;
}

// The colour indices of a picture's pixels, line by line.
bool indices_of(Image* image, std::string& out, ExceptionInfo* exception) {
    out.assign(image->columns * image->rows, '\0');
    for (size_t y = 0; y < image->rows; ++y) {
        if (!GetVirtualPixels(image, 0, ssize_t(y), image->columns, 1, exception)) return false;
        const IndexPacket* indexes = GetVirtualIndexQueue(image);
        if (!indexes) return false;
        for (size_t x = 0; x < image->columns; ++x) {
            const size_t index = size_t(GetPixelIndex(indexes + x));
            if (index >= image->colors) return false;
            out[y * image->columns + x] = char(index);
        }
    }
    return true;
}

bool write_gif(Image* image, const std::string& output, ExceptionInfo* exception) {
    ImageInfo* info = AcquireImageInfo();
    CopyMagickString(info->magick, "GIF", MaxTextExtent);
    CopyMagickString(image->magick, "GIF", MaxTextExtent);
    size_t length = 0;
    void* blob = ImageToBlob(info, image, &length, exception);
    DestroyImageInfo(info);
    if (!blob) return false;
    const bool written = length > 0 && write_file(output, std::string(static_cast<const char*>(blob), length));
    RelinquishMagickMemory(blob);
    return written;
}

}  // namespace

// The picture's indices are the high bytes; no finer potential is known, so the low bytes
// are zero.
bool gif_to_pot(const std::string& input, const std::string& output) {
    Exception e;
    Picture source(read_gif(input, e.info));
    std::string indices;
    if (!source.image || !indices_of(source.image, indices, e.info)) return false;
    const size_t w = source.image->columns, h = source.image->rows;
    if (2 * w > 65535) return false;  // beyond what a GIF line can hold
    Picture pot(indexed_like(
        source.image, 2 * w, h, [&](size_t x, size_t y) { return x < w ? long(uint8_t(indices[y * w + x])) : 0L; },
        e.info));
    return pot.image && write_gif(pot.image, output, e.info);
}

// The colours are the first half of every line.
bool pot_to_gif(const std::string& input, const std::string& output) {
    Exception e;
    Picture pot(read_gif(input, e.info));
    std::string indices;
    if (!pot.image || pot.image->columns < 2 || pot.image->columns % 2 != 0) return false;
    if (!indices_of(pot.image, indices, e.info)) return false;
    const size_t w = pot.image->columns / 2, h = pot.image->rows;
    Picture picture(indexed_like(
        pot.image, w, h, [&](size_t x, size_t y) { return long(uint8_t(indices[y * 2 * w + x])); }, e.info));
    return picture.image && write_gif(picture.image, output, e.info);
}

}  // namespace tmmisc
