// Windows metafiles drawn by libwmf (the imaging library's WMF reader) and enhanced
// metafiles turned into SVG by libemf2svg and drawn by librsvg, both stretched to the
// size asked for over a white client area. (The imaging library's own SVG renderer works
// through its MVG coder, which the imaging layer's security policy rightly forbids.)
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <magick/MagickCore.h>

#include "common/output_capture.h"
#include "tmmisc/misc_io.h"
#include "tmmisc/tmmisc.h"

namespace tmmisc {

struct Metafile {
    bool enhanced = false;
    std::string bytes;  // WMF or EMF
    int left = 0, top = 0, right = 0, bottom = 0;
    int naturalWidth = 0, naturalHeight = 0;  // 0: none known
};

namespace {

constexpr size_t kLimit = size_t(64) << 20;
constexpr int kPixelsPerInch = 96;
constexpr int kNaturalLimit = 16384;

uint32_t u32(const std::string& b, size_t at) {
    const auto* d = reinterpret_cast<const uint8_t*>(b.data()) + at;
    return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}
unsigned u16(const std::string& b, size_t at) {
    const auto* d = reinterpret_cast<const uint8_t*>(b.data()) + at;
    return unsigned(d[0] | d[1] << 8);
}
int16_t s16(const std::string& b, size_t at) { return int16_t(u16(b, at)); }

// A size in pixels from an extent in units of perInch per inch; 0 when it makes none.
int pixels(long extent, long perInch) {
    if (perInch <= 0 || extent == 0) return 0;
    const long p = (std::labs(extent) * kPixelsPerInch + perInch / 2) / perInch;
    return p > 0 && p <= kNaturalLimit ? int(p) : 0;
}

// The extent of the first SetWindowExt record of a plain WMF (records start at h + 18).
void window_extent(const std::string& b, size_t h, int* width, int* height) {
    for (size_t at = h + 18; at + 6 <= b.size();) {
        const uint32_t words = u32(b, at);
        const unsigned function = u16(b, at + 4);
        if (words < 3 || words > (b.size() - at) / 2) return;
        if (function == 0x020C && words >= 5) {  // META_SETWINDOWEXT: height, width
            *height = std::abs(s16(b, at + 6));
            *width = std::abs(s16(b, at + 8));
            if (*width > kNaturalLimit || *height > kNaturalLimit) *width = *height = 0;
            return;
        }
        if (function == 0) return;  // end of the records
        at += size_t(words) * 2;
    }
}

// libemf2svg comes with libuemf, which has a wmf_free of its own: linked normally, it
// would be in the global scope and libwmf's calls to its wmf_free (inside the WMF reader)
// would reach libuemf's. Loaded local, it keeps the name to itself. (No RTLD_DEEPBIND:
// the sanitizers refuse it, and libemf2svg calls none of libuemf's wmf_* functions, so
// whichever wmf_free those find does not matter.)
using Emf2Svg = int (*)(char*, size_t, char**, size_t*, generatorOptions*);
Emf2Svg emf2svg_function() {
    static Emf2Svg function = [] {
        void* handle = dlopen("libemf2svg.so.1", RTLD_NOW | RTLD_LOCAL);
        return handle ? reinterpret_cast<Emf2Svg>(dlsym(handle, "emf2svg")) : nullptr;
    }();
    return function;
}

// Reads the picture from bytes through the coder named, stretches it and lays it over white.
// why receives the library's own messages when it cannot read them.
bool draw(const std::string& bytes, const char* coder, int width, int height, uint32_t* pixels, std::string& why) {
    ensure_magick();
    ImageInfo* info = AcquireImageInfo();
    ExceptionInfo* exception = AcquireExceptionInfo();
    CopyMagickString(info->magick, coder, MaxTextExtent);
    std::string name = std::string(coder) + ":metafile";
    CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
    tram::OutputCapture capture;  // libwmf prints its errors and notes itself
    Image* image = BlobToImage(info, bytes.data(), bytes.size(), exception);
    std::string printed = capture.finish();
    if (!image) {
        why = printed;
        if (exception->severity >= ErrorException && exception->reason) {
            if (!why.empty()) why += "; ";
            why += exception->reason;
        }
    }
    bool ok = false;
    if (image) {
        Image* sized = ResizeImage(image, size_t(width), size_t(height), LanczosFilter, 1.0, exception);
        if (sized) {
            std::vector<uint8_t> bgra(size_t(width) * height * 4);
            ok = ExportImagePixels(sized, 0, 0, size_t(width), size_t(height), "BGRA", CharPixel, bgra.data(),
                                   exception) != MagickFalse;
            for (size_t i = 0; ok && i < size_t(width) * height; ++i) {
                const unsigned a = bgra[4 * i + 3];
                auto over_white = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                pixels[i] = 0xFF000000u | over_white(bgra[4 * i + 2]) << 16 | over_white(bgra[4 * i + 1]) << 8 |
                            over_white(bgra[4 * i]);
            }
            DestroyImage(sized);
        }
        DestroyImage(image);
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    return ok;
}

bool draw_svg(const std::string& svg, int width, int height, uint32_t* pixels) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // Opaque after the white paint, so the premultiplied pixels are the colours.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels + size_t(y) * width, data + size_t(y) * stride, size_t(width) * 4);
        for (size_t i = 0; i < size_t(width) * height; ++i) pixels[i] |= 0xFF000000u;
    } else {
        ok = false;
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ok;
}

}  // namespace

Metafile* open_metafile(const std::string& wmfPath) {
    auto* m = new Metafile;
    if (!read_file(wmfPath, m->bytes, kLimit) || m->bytes.size() < 18) {
        delete m;
        return nullptr;
    }
    // Placeable (Aldus) header, or the plain header: type 1 or 2, header of 9 words.
    const bool placeable = u32(m->bytes, 0) == 0x9AC6CDD7u && m->bytes.size() >= 22 + 18;
    const size_t h = placeable ? 22 : 0;
    const unsigned type = u16(m->bytes, h), words = u16(m->bytes, h + 2);
    if ((type != 1 && type != 2) || words != 9) {
        delete m;
        return nullptr;
    }
    if (placeable) {
        const long width = long(s16(m->bytes, 10)) - s16(m->bytes, 6);
        const long height = long(s16(m->bytes, 12)) - s16(m->bytes, 8);
        m->naturalWidth = pixels(width, u16(m->bytes, 14));
        m->naturalHeight = pixels(height, u16(m->bytes, 14));
    }
    if (m->naturalWidth == 0 || m->naturalHeight == 0) window_extent(m->bytes, h, &m->naturalWidth, &m->naturalHeight);
    return m;
}

Metafile* open_enhanced(const char* emfPath) {
    auto* m = new Metafile;
    m->enhanced = true;
    // The header record: type 1, its size, the bounds, the frame, then " EMF".
    if (!emfPath || !read_file(emfPath, m->bytes, kLimit) || m->bytes.size() < 88 || u32(m->bytes, 0) != 1 ||
        std::memcmp(m->bytes.data() + 40, " EMF", 4) != 0) {
        delete m;
        return nullptr;
    }
    m->left = int32_t(u32(m->bytes, 8));
    m->top = int32_t(u32(m->bytes, 12));
    m->right = int32_t(u32(m->bytes, 16));
    m->bottom = int32_t(u32(m->bytes, 20));
    // The frame in 0.01 mm; the bounds (device pixels, inclusive) when it is empty.
    const long frameWidth = long(int32_t(u32(m->bytes, 32))) - int32_t(u32(m->bytes, 24));
    const long frameHeight = long(int32_t(u32(m->bytes, 36))) - int32_t(u32(m->bytes, 28));
    m->naturalWidth = pixels(frameWidth, 2540);
    m->naturalHeight = pixels(frameHeight, 2540);
    if (m->naturalWidth == 0 || m->naturalHeight == 0) {
        m->naturalWidth = m->right >= 0 && m->right < kNaturalLimit ? m->right + 1 : 0;
        m->naturalHeight = m->bottom >= 0 && m->bottom < kNaturalLimit ? m->bottom + 1 : 0;
    }
    return m;
}

bool natural_size(const Metafile* m, int* width, int* height) {
    if (!m || m->naturalWidth <= 0 || m->naturalHeight <= 0) return false;
    *width = m->naturalWidth;
    *height = m->naturalHeight;
    return true;
}

bool enhanced_bounds(const Metafile* m, int* left, int* top, int* right, int* bottom) {
    if (!m || !m->enhanced) return false;
    *left = m->left;
    *top = m->top;
    *right = m->right;
    *bottom = m->bottom;
    return true;
}

tram::WriteResult play_metafile(const Metafile* m, int width, int height, uint32_t* pixels) {
    using tram::WriteResult;
    if (!m || !pixels || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return WriteResult::failed("no drawing of that size");
    if (!m->enhanced) {
        std::string why;
        return draw(m->bytes, "WMF", width, height, pixels, why) ? WriteResult::written() : WriteResult::failed(why);
    }
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("svg");
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = width;
    options.imgHeight = height;
    char* svg = nullptr;
    size_t svgLength = 0;
    std::string copy = m->bytes;  // the converter may write into its input
    Emf2Svg convert = emf2svg_function();
    if (!convert) return WriteResult::failed("the enhanced metafile renderer cannot be loaded");
    const int rc = convert(copy.data(), copy.size(), &svg, &svgLength, &options);
    std::string text = rc && svg ? std::string(svg, svgLength) : std::string();
    std::free(svg);
    if (text.empty() || !draw_svg(text, width, height, pixels)) return WriteResult::failed("");
    return WriteResult::written();
}

void close_metafile(Metafile* m) { delete m; }

}  // namespace tmmisc
