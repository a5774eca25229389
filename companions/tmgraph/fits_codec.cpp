// FITS pictures through CFITSIO, the format's own library: the imaging library's coder
// comes and goes with its security updates, CFITSIO reads every variant the field writes.
#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <limits>
#include <string_view>
#include <vector>

#include "codecs.h"

namespace tmgraph::detail {

// The name of the library as it runs, for messages that blame it.
std::string cfitsio_name() {
    // The running library's version, major plus minor / 100 (4.02 for 4.2).
    float version = 0;
    fits_get_version(&version);
    const int major = static_cast<int>(version);
    const int minor = static_cast<int>(std::lround((version - major) * 100));
    char text[32];
    std::snprintf(text, sizeof text, "CFITSIO %d.%d", major, minor);
    return text;
}

// CFITSIO's text for a status, with its name and version.
std::string cfitsio_reason(int status) {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return cfitsio_name() + ": " + text;
}

namespace {

struct FitsFile {
    fitsfile* f = nullptr;
    FitsFile() = default;
    FitsFile(const FitsFile&) = delete;
    FitsFile& operator=(const FitsFile&) = delete;
    ~FitsFile() {
        int status = 0;
        if (f != nullptr) fits_close_file(f, &status);
    }
};

// Moves to the first HDU that holds a picture (the primary HDU of a file with extensions is
// often empty). False when there is none.
bool first_picture(fitsfile* f, int* bitpix, long* axes, int* naxis, int* status) {
    int hdus = 0;
    if (fits_get_num_hdus(f, &hdus, status) != 0) return false;
    for (int n = 1; n <= hdus; ++n) {
        int type = 0;
        if (fits_movabs_hdu(f, n, &type, status) != 0) return false;
        if (type != IMAGE_HDU) continue;
        long dims[3] = {0, 0, 1};
        if (fits_get_img_param(f, 3, bitpix, naxis, dims, status) != 0) return false;
        if (*naxis >= 2 && dims[0] > 0 && dims[1] > 0) {
            std::memcpy(axes, dims, sizeof dims);
            if (*naxis == 2) axes[2] = 1;
            return true;
        }
    }
    return false;
}

// A keyword's value in physical units, if the header has it.
bool key_value(fitsfile* f, const char* key, double* value) {
    int status = 0;
    return fits_read_key(f, TDOUBLE, key, value, nullptr, &status) == 0 && std::isfinite(*value);
}

}  // namespace

namespace {
// The first card: "SIMPLE  =", then the value T (in column 30, or anywhere after in free format).
bool is_fits_card(std::string_view text) {
    const std::size_t value = text.find_first_not_of(' ', 9);
    return text.substr(0, 9) == "SIMPLE  =" && value != std::string_view::npos && text[value] == 'T';
}
}  // namespace

bool is_fits(int fd) {
    char card[80] = {};
    const ssize_t got = ::pread(fd, card, sizeof card, 0);
    return got > 0 && is_fits_card(std::string_view(card, static_cast<std::size_t>(got)));
}

// The first picture of the file: 2-D planes as grey, a cube of three planes as colour, the
// pixels' physical values (BZERO and BSCALE applied) stretched from DATAMIN..DATAMAX, or
// from the picture's own extremes where the header gives none. FITS rows run bottom-up.
::Image* read_fits(const std::string& path, const std::string& libraryPath, ::ImageInfo* ii, ExceptionInfo* exception) {
    FitsFile file;
    int status = 0;
    // The disk driver takes the name as it is: no extended filename syntax (brackets, "+",
    // "!", URL prefixes) is applied to it.
    if (fits_open_diskfile(&file.f, libraryPath.c_str(), READONLY, &status) != 0) {
        file.f = nullptr;
        set_error(path, status == FILE_NOT_OPENED ? "cannot be read" : damaged_text(cfitsio_reason(status)));
        return nullptr;
    }
    int bitpix = 0, naxis = 0;
    long axes[3] = {0, 0, 1};
    if (!first_picture(file.f, &bitpix, axes, &naxis, &status)) {
        set_error(path, status != 0 ? damaged_text(cfitsio_reason(status)) : "the FITS file holds no picture");
        return nullptr;
    }
    const std::size_t width = static_cast<std::size_t>(axes[0]), height = static_cast<std::size_t>(axes[1]);
    const bool colour = naxis >= 3 && axes[2] == 3;
    const int planes = colour ? 3 : 1;

    ::Image* image = AcquireImage(ii);
    image->columns = width;
    image->rows = height;
    image->depth = bitpix == BYTE_IMG ? 8 : 16;
    if (!colour) image->colorspace = GRAYColorspace;
    if (ii->ping != MagickFalse) return image;
    if (SetImageExtent(image, width, height) == MagickFalse) {
        InheritException(exception, &image->exception);
        DestroyImage(image);
        return nullptr;
    }
    if (!colour) SetImageColorspace(image, GRAYColorspace);

    std::vector<double> row(width * planes);
    double null = std::numeric_limits<double>::quiet_NaN();
    // One FITS row (1 = the bottom) of every plane into row; NaN where a pixel is undefined.
    auto read_row = [&](std::size_t fitsRow) {
        for (int p = 0; p < planes; ++p) {
            long first[3] = {1, static_cast<long>(fitsRow), p + 1};
            int anyNull = 0;
            if (fits_read_pix(file.f, TDOUBLE, first, static_cast<LONGLONG>(width), &null, row.data() + p * width,
                              &anyNull, &status) != 0)
                return false;
        }
        return true;
    };
    double low = 0, high = 0;
    if (!key_value(file.f, "DATAMIN", &low) || !key_value(file.f, "DATAMAX", &high) || !(high > low)) {
        low = std::numeric_limits<double>::infinity();
        high = -low;
        for (std::size_t y = 1; y <= height; ++y) {
            if (!read_row(y)) break;
            for (double v : row)
                if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
        }
    }
    const double span = high > low ? high - low : 0;
    auto quantum = [&](double v) -> Quantum {
        if (!std::isfinite(v)) return 0;
        if (span == 0) return v > 0 ? QuantumRange : 0;
        const double unit = std::clamp((v - low) / span, 0.0, 1.0);
        return static_cast<Quantum>(std::lround(unit * QuantumRange));
    };
    for (std::size_t y = 0; y < height && status == 0; ++y) {
        if (!read_row(height - y)) break;
        PixelPacket* q = QueueAuthenticPixels(image, 0, static_cast<ssize_t>(y), width, 1, exception);
        if (q == nullptr) break;
        for (std::size_t x = 0; x < width; ++x, ++q) {
            q->red = quantum(row[x]);
            q->green = colour ? quantum(row[width + x]) : q->red;
            q->blue = colour ? quantum(row[2 * width + x]) : q->red;
            q->opacity = OpaqueOpacity;
        }
        if (SyncAuthenticPixels(image, exception) == MagickFalse) break;
    }
    if (status != 0) {
        set_error(path, damaged_text(cfitsio_reason(status)));
        DestroyImage(image);
        return nullptr;
    }
    if (exception->severity >= ErrorException) {
        DestroyImage(image);
        return nullptr;
    }
    return image;
}

// One picture as the imaging library's coder wrote it: 8 bits a sample (16, unsigned,
// for deeper pictures), one plane for grey, three (red, green, blue) for colour, rows
// bottom-up, DATAMIN and DATAMAX the full range. The file is made in memory and written
// to path as a whole.
bool write_fits(const std::string& path, ::Image* image, ExceptionInfo* exception) {
    if (image->colorspace != sRGBColorspace && image->colorspace != RGBColorspace &&
        image->colorspace != GRAYColorspace)
        TransformImageColorspace(image, sRGBColorspace);
    const bool grey = IsGrayImage(image, exception) != MagickFalse;
    const bool wide = image->depth > 8;
    const std::size_t width = image->columns, height = image->rows;
    const int planes = grey ? 1 : 3;

    std::size_t size = 2880;
    void* memory = std::malloc(size);
    if (memory == nullptr) return false;
    fitsfile* f = nullptr;
    int status = 0;
    long axes[3] = {static_cast<long>(width), static_cast<long>(height), 3};
    double high = wide ? 65535.0 : 255.0, low = 0;
    const std::string history = std::string("Created by Tramorine with ") + cfitsio_name();
    fits_create_memfile(&f, &memory, &size, 2880, std::realloc, &status);
    fits_create_img(f, wide ? USHORT_IMG : BYTE_IMG, grey ? 2 : 3, axes, &status);
    fits_write_key(f, TDOUBLE, "DATAMIN", &low, "minimum pixel value", &status);
    fits_write_key(f, TDOUBLE, "DATAMAX", &high, "maximum pixel value", &status);
    fits_write_history(f, history.c_str(), &status);

    const char* maps[] = {"R", "G", "B"};
    std::vector<unsigned short> wideRow(wide ? width : 0);
    std::vector<unsigned char> byteRow(wide ? 0 : width);
    bool exported = true;
    for (int p = 0; p < planes && status == 0 && exported; ++p) {
        for (std::size_t j = 1; j <= height && status == 0; ++j) {
            const ssize_t y = static_cast<ssize_t>(height - j);
            long first[3] = {1, static_cast<long>(j), p + 1};
            void* pixels = wide ? static_cast<void*>(wideRow.data()) : static_cast<void*>(byteRow.data());
            exported = ExportImagePixels(image, 0, y, width, 1, maps[p], wide ? ShortPixel : CharPixel, pixels,
                                         exception) != MagickFalse;
            if (!exported) break;
            fits_write_pix(f, wide ? TUSHORT : TBYTE, first, static_cast<LONGLONG>(width), pixels, &status);
        }
    }
    int closing = 0;
    if (f != nullptr) fits_close_file(f, &closing);
    if (status == 0) status = closing;
    // With blocks of 2880 bytes the buffer grows to the file's own length, a whole number of blocks.
    const bool ok = status == 0 && exported && size > 0 && size % 2880 == 0 &&
                    write_bytes(path, std::string(static_cast<const char*>(memory), size));
    std::free(memory);
    if (status != 0) set_error(path, cfitsio_reason(status));
    return ok;
}

}  // namespace tmgraph::detail
