#include "tmgraph/strips.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "common/temp_target.h"
#include "common/child_process.h"
#include "magick_session.h"

namespace tmgraph {
namespace {

using detail::set_error;

// Rows of width pixels, each of channels samples (grey, grey+alpha, RGB, RGBA) of depth
// bits (8, or 16 in the machine's byte order).
struct Layout {
    uint32_t width = 0, height = 0;
    int channels = 0, depth = 8;
    std::size_t row_bytes() const { return std::size_t(width) * std::size_t(channels) * std::size_t(depth / 8); }
};

// What the source tells beside its pixels, for the target to keep.
struct Meta {
    std::vector<unsigned char> icc;
    double xres = 0, yres = 0;
    int unit = 0;  // 1 inch, 2 centimetre, 0 none
};

// Raw rows kept in an unlinked file of the work folder: for what needs the whole picture
// (an interlaced PNG read or written), without holding it in memory.
class RowFile {
public:
    bool open(std::size_t rowBytes, uint32_t rows, std::string* error) {
        row_ = rowBytes;
        std::string path = detail::temporary_folder() + "/tramorine-rows-XXXXXX";
        fd_ = ::mkstemp(path.data());
        if (fd_ < 0) {
            *error = "cannot create a file for the picture's rows in " + detail::temporary_folder() + ": " +
                     std::strerror(errno);
            return false;
        }
        ::unlink(path.c_str());
        if (::ftruncate(fd_, off_t(rowBytes) * off_t(rows)) != 0) {
            *error = std::string("no room for the picture's rows in the work folder: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    ~RowFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool put(uint32_t y, const unsigned char* row, std::string* error) {
        if (transfer(true, y, const_cast<unsigned char*>(row))) return true;
        *error = std::string("no room for the picture's rows in the work folder: ") + std::strerror(errno ? errno : ENOSPC);
        return false;
    }
    bool get(uint32_t y, unsigned char* row, std::string* error) {
        if (transfer(false, y, row)) return true;
        *error = std::string("cannot read back the picture's rows: ") + std::strerror(errno ? errno : EIO);
        return false;
    }

private:
    bool transfer(bool write, uint32_t y, unsigned char* row) {
        std::size_t done = 0;
        const off_t at = off_t(row_) * off_t(y);
        while (done < row_) {
            errno = 0;
            const ssize_t n = write ? ::pwrite(fd_, row + done, row_ - done, at + off_t(done))
                                    : ::pread(fd_, row + done, row_ - done, at + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return true;
    }
    int fd_ = -1;
    std::size_t row_ = 0;
};

class Reader {
public:
    virtual ~Reader() = default;
    // Reads the next count rows into out (count x row_bytes).
    virtual bool read(unsigned char* out, uint32_t count) = 0;
    Layout layout;
    Meta meta;
    std::string error, warning;
    bool unsupported = false;  // a kind of picture left to the imaging library
};

// ---- JPEG ------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    std::string* warning;
};
[[noreturn]] void jpeg_fail(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}
void jpeg_note(j_common_ptr c, int level) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    if (level >= 0 || !e->warning->empty()) return;  // the first warning tells enough
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    *e->warning = text;
}

class JpegReader final : public Reader {
public:
    ~JpegReader() override {
        if (created_) jpeg_destroy_decompress(&d_);
        if (file_) std::fclose(file_);
    }
    bool open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_) {
            error = std::strerror(errno);
            return false;
        }
        d_.err = jpeg_std_error(&e_.mgr);
        e_.mgr.error_exit = jpeg_fail;
        e_.mgr.emit_message = jpeg_note;
        e_.warning = &warning;
        if (setjmp(e_.jump)) {
            error = e_.message;
            return false;
        }
        jpeg_create_decompress(&d_);
        created_ = true;
        jpeg_stdio_src(&d_, file_);
        jpeg_save_markers(&d_, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&d_, TRUE);
        JOCTET* icc = nullptr;
        unsigned iccLength = 0;
        if (jpeg_read_icc_profile(&d_, &icc, &iccLength)) {
            meta.icc.assign(icc, icc + iccLength);
            std::free(icc);
        }
        if (d_.jpeg_color_space == JCS_CMYK || d_.jpeg_color_space == JCS_YCCK) {
            d_.out_color_space = JCS_CMYK;
            cmyk_ = true;
        } else {
            d_.out_color_space = d_.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        }
        if (d_.density_unit == 1 || d_.density_unit == 2) {
            meta.unit = d_.density_unit;
            meta.xres = d_.X_density;
            meta.yres = d_.Y_density;
        }
        jpeg_start_decompress(&d_);
        layout = {d_.output_width, d_.output_height, cmyk_ ? 3 : d_.output_components, 8};
        if (cmyk_) cmykRows_.resize(std::size_t(d_.output_width) * 4 * std::max(1, d_.rec_outbuf_height));
        return true;
    }
    bool read(unsigned char* out, uint32_t count) override {
        if (setjmp(e_.jump)) {
            error = e_.message;
            return false;
        }
        const std::size_t rowBytes = layout.row_bytes(), cmykBytes = std::size_t(layout.width) * 4;
        for (uint32_t done = 0; done < count;) {
            JSAMPROW rows[16];
            const uint32_t ask = std::min<uint32_t>({count - done, 16u, uint32_t(std::max(1, d_.rec_outbuf_height))});
            for (uint32_t i = 0; i < ask; ++i)
                rows[i] = cmyk_ ? cmykRows_.data() + i * cmykBytes : out + (done + i) * rowBytes;
            const JDIMENSION got = jpeg_read_scanlines(&d_, rows, ask);
            if (got == 0) {
                error = "the file ends before its last row";
                return false;
            }
            if (cmyk_)
                for (uint32_t i = 0; i < got; ++i) cmyk_to_rgb(rows[i], out + (done + i) * rowBytes);
            done += got;
        }
        return true;
    }

private:
    // Photoshop's CMYK JPEGs store inverted inks (Adobe marker); others plain ones.
    void cmyk_to_rgb(const unsigned char* in, unsigned char* out) const {
        const bool inverted = d_.saw_Adobe_marker;
        for (uint32_t x = 0; x < layout.width; ++x, in += 4, out += 3) {
            const unsigned k = inverted ? in[3] : 255u - in[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = inverted ? in[c] : 255u - in[c];
                out[c] = static_cast<unsigned char>((ink * k + 127) / 255);
            }
        }
    }
    jpeg_decompress_struct d_{};
    JpegError e_{};
    std::FILE* file_ = nullptr;
    bool created_ = false, cmyk_ = false;
    std::vector<unsigned char> cmykRows_;
};

// ---- PNG -------------------------------------------------------------------------------

struct PngMessages {
    std::string* error;
    std::string* warning;
};
[[noreturn]] void png_fail(png_structp p, png_const_charp message) {
    auto* m = static_cast<PngMessages*>(png_get_error_ptr(p));
    *m->error = message ? message : "failed";
    png_longjmp(p, 1);
}
void png_note(png_structp p, png_const_charp message) {
    auto* m = static_cast<PngMessages*>(png_get_error_ptr(p));
    if (m->warning->empty() && message) *m->warning = message;
}
bool little_endian() {
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

class PngReader final : public Reader {
public:
    ~PngReader() override {
        if (png_) png_destroy_read_struct(&png_, &info_, nullptr);
        if (file_) std::fclose(file_);
    }
    bool open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_) {
            error = std::strerror(errno);
            return false;
        }
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages_, png_fail, png_note);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!info_) {
            error = "out of memory";
            return false;
        }
        if (setjmp(png_jmpbuf(png_))) return false;
        png_init_io(png_, file_);
        png_set_user_limits(png_, 0x7fffffffu, 0x7fffffffu);
        png_read_info(png_, info_);
        png_set_expand(png_);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
        if (png_get_bit_depth(png_, info_) == 16 && little_endian()) png_set_swap(png_);
        const int passes = png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        layout = {png_get_image_width(png_, info_), png_get_image_height(png_, info_), png_get_channels(png_, info_),
                  png_get_bit_depth(png_, info_)};
        png_charp name = nullptr;
        int type = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png_, info_, &name, &type, &profile, &length)) meta.icc.assign(profile, profile + length);
        png_uint_32 xres = 0, yres = 0;
        int unit = 0;
        if (png_get_pHYs(png_, info_, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER) {
            meta.unit = 2;
            meta.xres = xres / 100.0;
            meta.yres = yres / 100.0;
        }
        if (passes > 1) return deinterlace(passes);
        return true;
    }
    bool read(unsigned char* out, uint32_t count) override {
        const std::size_t rowBytes = layout.row_bytes();
        if (whole_) {
            for (uint32_t i = 0; i < count; ++i)
                if (!whole_->get(next_++, out + i * rowBytes, &error)) return false;
            return true;
        }
        if (setjmp(png_jmpbuf(png_))) return false;
        for (uint32_t i = 0; i < count; ++i) png_read_row(png_, out + i * rowBytes, nullptr);
        return true;
    }

private:
    // Adam7 gives every row a little at each of its seven passes: the rows wait in a file.
    bool deinterlace(int passes) {
        whole_ = std::make_unique<RowFile>();
        if (!whole_->open(layout.row_bytes(), layout.height, &error)) return false;
        std::vector<unsigned char> row(layout.row_bytes());
        if (setjmp(png_jmpbuf(png_))) return false;
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < layout.height; ++y) {
                if (pass > 0 && !whole_->get(y, row.data(), &error)) return false;
                png_read_row(png_, row.data(), nullptr);
                if (!whole_->put(y, row.data(), &error)) return false;
            }
        return true;
    }
    PngMessages messages_{&error, &warning};
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::FILE* file_ = nullptr;
    std::unique_ptr<RowFile> whole_;
    uint32_t next_ = 0;
};

// ---- TIFF ------------------------------------------------------------------------------

int tiff_error(TIFF*, void* user, const char* module, const char* format, va_list ap) {
    auto* text = static_cast<std::string*>(user);
    if (!text->empty()) return 1;
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    *text = module && *module ? std::string(module) + ": " + buffer : buffer;
    return 1;
}
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Opens with handlers of its own: the library's TIFF coder keeps the process-wide ones.
TIFF* tiff_open(const std::string& path, const char* mode, int fd, std::string* error) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error, error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_quiet, nullptr);
    TIFF* t = fd >= 0 ? TIFFFdOpenExt(fd, path.c_str(), mode, options) : TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return t;
}

class TiffReader final : public Reader {
public:
    ~TiffReader() override {
        if (rgba_) TIFFRGBAImageEnd(&image_);
        if (tiff_) TIFFClose(tiff_);
    }
    bool open(const std::string& path) {
        tiff_ = tiff_open(path, "r", -1, &error);
        if (!tiff_) {
            if (error.empty()) error = "cannot open it";
            return false;
        }
        uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISBLACK,
                 format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
        uint32_t width = 0, height = 0;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
        if (TIFFNumberOfDirectories(tiff_) != 1 || format != SAMPLEFORMAT_UINT || width == 0 || height == 0) {
            unsupported = true;
            return false;
        }
        uint32_t iccLength = 0;
        void* icc = nullptr;
        if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc)
            meta.icc.assign(static_cast<unsigned char*>(icc), static_cast<unsigned char*>(icc) + iccLength);
        float xres = 0, yres = 0;
        uint16_t unit = RESUNIT_NONE;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tiff_, TIFFTAG_YRESOLUTION, &yres) &&
            (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
            meta.unit = unit == RESUNIT_INCH ? 1 : 2;
            meta.xres = xres;
            meta.yres = yres;
        }
        if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
            TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            photometric = PHOTOMETRIC_RGB;
        }
        const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
        const bool direct = planar == PLANARCONFIG_CONTIG && (bps == 8 || bps == 16) &&
                            ((grey && spp <= 2) || (photometric == PHOTOMETRIC_RGB && spp >= 3 && spp <= 4));
        if (direct) {
            layout = {width, height, spp, bps};
            invert_ = photometric == PHOTOMETRIC_MINISWHITE;
            tiled_ = TIFFIsTiled(tiff_);
            if (tiled_) {
                TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth_);
                TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileHeight_);
                if (tileWidth_ == 0 || tileHeight_ == 0) {
                    error = "its tiles have no size";
                    return false;
                }
                tile_.resize(std::size_t(TIFFTileSize(tiff_)));
                band_.resize(std::size_t(tileHeight_) * layout.row_bytes());
            }
            return true;
        }
        // Palettes, bilevel, CMYK, separate planes and the rest: through libtiff's RGBA reader.
        char message[1024] = "";
        if (!TIFFRGBAImageOK(tiff_, message) || !TIFFRGBAImageBegin(&image_, tiff_, 0, message)) {
            unsupported = true;
            return false;
        }
        rgba_ = true;
        image_.req_orientation = ORIENTATION_TOPLEFT;
        uint16_t extras = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_EXTRASAMPLES, &extras, &extraTypes);
        layout = {width, height, extras > 0 ? 4 : 3, 8};
        raster_.resize(std::size_t(width) * 256);
        return true;
    }
    bool read(unsigned char* out, uint32_t count) override {
        const std::size_t rowBytes = layout.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            unsigned char* row = out + i * rowBytes;
            if (rgba_) {
                if (!rgba_row(row)) return false;
            } else if (tiled_) {
                if (next_ % tileHeight_ == 0 && !read_tile_band()) return false;
                std::memcpy(row, band_.data() + std::size_t(next_ % tileHeight_) * rowBytes, rowBytes);
            } else if (TIFFReadScanline(tiff_, row, next_, 0) < 0) {
                if (error.empty()) error = "cannot read row " + std::to_string(next_);
                return false;
            }
            if (invert_)
                for (std::size_t b = 0; b < rowBytes; ++b) row[b] = static_cast<unsigned char>(~row[b]);
        }
        return true;
    }

private:
    bool read_tile_band() {
        const std::size_t pixel = std::size_t(layout.channels) * std::size_t(layout.depth / 8);
        const std::size_t rowBytes = layout.row_bytes();
        for (uint32_t x = 0; x < layout.width; x += tileWidth_) {
            if (TIFFReadTile(tiff_, tile_.data(), x, next_, 0, 0) < 0) {
                if (error.empty()) error = "cannot read the tile at " + std::to_string(x) + "," + std::to_string(next_);
                return false;
            }
            const uint32_t across = std::min(tileWidth_, layout.width - x);
            const uint32_t down = std::min(tileHeight_, layout.height - next_);
            for (uint32_t y = 0; y < down; ++y)
                std::memcpy(band_.data() + y * rowBytes + x * pixel, tile_.data() + std::size_t(y) * tileWidth_ * pixel,
                            across * pixel);
        }
        return true;
    }
    // Bands of 256 rows from the RGBA reader, handed on one row at a time.
    bool rgba_row(unsigned char* row) {
        const uint32_t bandRows = uint32_t(raster_.size() / layout.width);
        if (next_ % bandRows == 0) {
            image_.row_offset = int(next_);
            image_.col_offset = 0;
            const uint32_t rows = std::min(bandRows, layout.height - next_);
            if (!TIFFRGBAImageGet(&image_, raster_.data(), layout.width, rows)) {
                if (error.empty()) error = "cannot read rows from " + std::to_string(next_);
                return false;
            }
        }
        const uint32_t* in = raster_.data() + std::size_t(next_ % bandRows) * layout.width;
        for (uint32_t x = 0; x < layout.width; ++x) {
            *row++ = static_cast<unsigned char>(TIFFGetR(in[x]));
            *row++ = static_cast<unsigned char>(TIFFGetG(in[x]));
            *row++ = static_cast<unsigned char>(TIFFGetB(in[x]));
            if (layout.channels == 4) *row++ = static_cast<unsigned char>(TIFFGetA(in[x]));
        }
        return true;
    }
    TIFF* tiff_ = nullptr;
    TIFFRGBAImage image_{};
    bool rgba_ = false, tiled_ = false, invert_ = false;
    uint32_t tileWidth_ = 0, tileHeight_ = 0, next_ = 0;
    std::vector<unsigned char> tile_, band_;
    std::vector<uint32_t> raster_;
};

// ---- sources ---------------------------------------------------------------------------

StripFormat format_of(const std::string& path) {
    unsigned char h[8] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return StripFormat::None;
    const std::size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return StripFormat::Jpeg;
    if (n == 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) return StripFormat::Png;
    if (n >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0 ||
                   std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0))
        return StripFormat::Tiff;
    return StripFormat::None;
}

std::unique_ptr<Reader> open_reader(const std::string& path) {
    switch (format_of(path)) {
    case StripFormat::Jpeg: {
        auto r = std::make_unique<JpegReader>();
        r->open(path);
        return r;
    }
    case StripFormat::Png: {
        auto r = std::make_unique<PngReader>();
        r->open(path);
        return r;
    }
    case StripFormat::Tiff: {
        auto r = std::make_unique<TiffReader>();
        r->open(path);
        return r;
    }
    default: return nullptr;
    }
}

// ---- writers ---------------------------------------------------------------------------

// Each writer takes rows in the source's layout and turns them into its own.
class Writer {
public:
    virtual ~Writer() = default;
    virtual bool begin(const Layout& in, const Meta& meta) = 0;
    virtual bool write(const unsigned char* rows, uint32_t count) = 0;
    virtual bool finish() = 0;
    std::string error;
};

// 8-bit samples of a row, channels kept or cut to `channels` (alpha dropped, grey spread).
void to_8bit(const Layout& in, const unsigned char* row, int channels, unsigned char* out) {
    for (uint32_t x = 0; x < in.width; ++x) {
        unsigned char px[4];
        for (int c = 0; c < in.channels; ++c)
            px[c] = in.depth == 16 ? static_cast<unsigned char>(reinterpret_cast<const uint16_t*>(row)[x * in.channels + c] >> 8)
                                   : row[std::size_t(x) * in.channels + c];
        const bool grey = in.channels <= 2;
        for (int c = 0; c < channels; ++c) *out++ = grey ? px[0] : px[c];
    }
}

class PngWriter final : public Writer {
public:
    PngWriter(std::FILE* file, const StripTarget& target) : file_(file), target_(target) {}
    ~PngWriter() override {
        if (png_) png_destroy_write_struct(&png_, &info_);
    }
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages_, png_fail, png_note);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!info_) {
            error = "out of memory";
            return false;
        }
        if (setjmp(png_jmpbuf(png_))) return false;
        png_init_io(png_, file_);
        static constexpr int kTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                         PNG_COLOR_TYPE_RGB_ALPHA};
        png_set_IHDR(png_, info_, in.width, in.height, in.depth, kTypes[in.channels - 1],
                     target_.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // As the library reads the quality: tens the zlib level, units the filter (5 and
        // above: adaptive).
        const int quality = target_.quality > 0 ? target_.quality : 75;
        png_set_compression_level(png_, std::min(9, quality / 10));
        static constexpr int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                           PNG_FILTER_PAETH};
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, quality % 10 < 5 ? kFilters[quality % 10] : PNG_ALL_FILTERS);
        if (!meta.icc.empty())
            png_set_iCCP(png_, info_, "icc", PNG_COMPRESSION_TYPE_BASE, meta.icc.data(), png_uint_32(meta.icc.size()));
        if (meta.unit != 0 && meta.xres > 0 && meta.yres > 0) {
            const double perMetre = meta.unit == 1 ? 100.0 / 2.54 : 100.0;
            png_set_pHYs(png_, info_, png_uint_32(meta.xres * perMetre + 0.5), png_uint_32(meta.yres * perMetre + 0.5),
                         PNG_RESOLUTION_METER);
        }
        std::vector<png_text> texts;
        std::string software = target_.software, comment = target_.comment;
        if (!software.empty()) texts.push_back({PNG_TEXT_COMPRESSION_NONE, const_cast<char*>("Software"), software.data(), software.size(), 0, nullptr, nullptr});
        if (!comment.empty()) texts.push_back({PNG_TEXT_COMPRESSION_NONE, const_cast<char*>("Comment"), comment.data(), comment.size(), 0, nullptr, nullptr});
        if (!texts.empty()) png_set_text(png_, info_, texts.data(), int(texts.size()));
        png_write_info(png_, info_);
        if (in.depth == 16 && little_endian()) png_set_swap(png_);
        if (target_.interlace) {
            rows_ = std::make_unique<RowFile>();
            if (!rows_->open(in.row_bytes(), in.height, &error)) return false;
        }
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        if (rows_) {
            for (uint32_t i = 0; i < count; ++i)
                if (!rows_->put(next_++, rows + i * rowBytes, &error)) return false;
            return true;
        }
        if (setjmp(png_jmpbuf(png_))) return false;
        for (uint32_t i = 0; i < count; ++i) png_write_row(png_, rows + i * rowBytes);
        return true;
    }
    bool finish() override {
        std::vector<unsigned char> row(rows_ ? layout_.row_bytes() : 0);
        if (setjmp(png_jmpbuf(png_))) return false;
        if (rows_) {
            const int passes = png_set_interlace_handling(png_);
            for (int pass = 0; pass < passes; ++pass)
                for (uint32_t y = 0; y < layout_.height; ++y) {
                    if (!rows_->get(y, row.data(), &error)) return false;
                    png_write_row(png_, row.data());
                }
        }
        png_write_end(png_, info_);
        return true;
    }

private:
    std::string warning_;
    PngMessages messages_{&error, &warning_};
    std::FILE* file_;
    const StripTarget& target_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    Layout layout_;
    std::unique_ptr<RowFile> rows_;
    uint32_t next_ = 0;
};

class JpegWriter final : public Writer {
public:
    JpegWriter(std::FILE* file, const StripTarget& target) : file_(file), target_(target) {}
    ~JpegWriter() override {
        if (created_) jpeg_destroy_compress(&c_);
    }
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        if (in.width > JPEG_MAX_DIMENSION || in.height > JPEG_MAX_DIMENSION) {
            error = "a JPEG picture is at most " + std::to_string(JPEG_MAX_DIMENSION) + " pixels wide and high; this one is " +
                    std::to_string(in.width) + "x" + std::to_string(in.height);
            return false;
        }
        c_.err = jpeg_std_error(&e_.mgr);
        e_.mgr.error_exit = jpeg_fail;
        e_.mgr.emit_message = jpeg_note;
        e_.warning = &warning_;
        if (setjmp(e_.jump)) {
            error = e_.message;
            return false;
        }
        jpeg_create_compress(&c_);
        created_ = true;
        jpeg_stdio_dest(&c_, file_);
        c_.image_width = in.width;
        c_.image_height = in.height;
        channels_ = in.channels <= 2 ? 1 : 3;
        c_.input_components = channels_;
        c_.in_color_space = channels_ == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&c_);
        jpeg_set_quality(&c_, target_.quality > 0 ? std::min(100, target_.quality) : 92, TRUE);
        if (meta.unit != 0 && meta.xres > 0 && meta.yres > 0 && meta.xres < 65536 && meta.yres < 65536) {
            c_.density_unit = UINT8(meta.unit);
            c_.X_density = UINT16(meta.xres + 0.5);
            c_.Y_density = UINT16(meta.yres + 0.5);
        }
        jpeg_start_compress(&c_, TRUE);
        if (!meta.icc.empty()) jpeg_write_icc_profile(&c_, meta.icc.data(), unsigned(meta.icc.size()));
        if (!target_.comment.empty())
            jpeg_write_marker(&c_, JPEG_COM, reinterpret_cast<const JOCTET*>(target_.comment.data()),
                              unsigned(std::min<std::size_t>(target_.comment.size(), 65533)));
        same_ = in.depth == 8 && in.channels == channels_;
        if (!same_) row_.resize(std::size_t(in.width) * channels_);
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (setjmp(e_.jump)) {
            error = e_.message;
            return false;
        }
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            JSAMPROW row = const_cast<unsigned char*>(rows + i * rowBytes);
            if (!same_) {
                to_8bit(layout_, row, channels_, row_.data());
                row = row_.data();
            }
            jpeg_write_scanlines(&c_, &row, 1);
        }
        return true;
    }
    bool finish() override {
        if (setjmp(e_.jump)) {
            error = e_.message;
            return false;
        }
        jpeg_finish_compress(&c_);
        return true;
    }

private:
    std::string warning_;
    std::FILE* file_;
    const StripTarget& target_;
    jpeg_compress_struct c_{};
    JpegError e_{};
    bool created_ = false, same_ = true;
    int channels_ = 3;
    Layout layout_;
    std::vector<unsigned char> row_;
};

class TiffWriter final : public Writer {
public:
    TiffWriter(int fd, const StripTarget& target) : fd_(fd), target_(target) {}
    ~TiffWriter() override {
        if (tiff_) TIFFClose(tiff_);
    }
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        uint16_t compression = COMPRESSION_NONE;
        switch (target_.compression) {
        case kLZWCompression: compression = COMPRESSION_LZW; break;
        case kZipCompression: compression = COMPRESSION_ADOBE_DEFLATE; break;
        case kJPEGCompression: compression = COMPRESSION_JPEG; break;
        case kRunlengthEncodedCompression: compression = COMPRESSION_PACKBITS; break;
        default: break;
        }
        // JPEG in TIFF takes 8-bit grey or RGB: alpha and 16-bit samples are cut.
        jpeg_ = compression == COMPRESSION_JPEG;
        out_ = in;
        if (jpeg_) out_ = {in.width, in.height, in.channels <= 2 ? 1 : 3, 8};
        // Past 4 GiB only BigTIFF has the offsets.
        const bool big = double(out_.row_bytes()) * out_.height > 3.5 * 1024 * 1024 * 1024;
        tiff_ = tiff_open(target_.path, big ? "w8" : "w", fd_, &error);
        if (!tiff_) return false;
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, out_.width);
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, out_.height);
        TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, uint16_t(out_.depth));
        TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, uint16_t(out_.channels));
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff_, TIFFTAG_COMPRESSION, compression);
        if (out_.channels == 2 || out_.channels == 4) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff_, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (jpeg_ && out_.channels == 3) {
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, out_.channels <= 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        }
        if (jpeg_) TIFFSetField(tiff_, TIFFTAG_JPEGQUALITY, target_.quality > 0 ? std::min(100, target_.quality) : 75);
        if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
            TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Strips of about 256 KiB (16 rows at least for JPEG's blocks).
        uint32_t rows = std::max<uint32_t>(1, uint32_t((256u << 10) / std::max<std::size_t>(1, out_.row_bytes())));
        if (jpeg_) rows = std::max<uint32_t>(16, rows / 16 * 16);
        TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, std::min(rows, out_.height));
        if (meta.unit != 0 && meta.xres > 0 && meta.yres > 0) {
            TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, uint16_t(meta.unit == 1 ? RESUNIT_INCH : RESUNIT_CENTIMETER));
            TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, float(meta.xres));
            TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, float(meta.yres));
        }
        if (!meta.icc.empty()) TIFFSetField(tiff_, TIFFTAG_ICCPROFILE, uint32_t(meta.icc.size()), meta.icc.data());
        if (!target_.software.empty()) TIFFSetField(tiff_, TIFFTAG_SOFTWARE, target_.software.c_str());
        if (!target_.copyright.empty()) TIFFSetField(tiff_, TIFFTAG_COPYRIGHT, target_.copyright.c_str());
        if (!target_.artist.empty()) TIFFSetField(tiff_, TIFFTAG_ARTIST, target_.artist.c_str());
        if (!target_.comment.empty()) TIFFSetField(tiff_, TIFFTAG_IMAGEDESCRIPTION, target_.comment.c_str());
        if (!target_.label.empty()) TIFFSetField(tiff_, TIFFTAG_PAGENAME, target_.label.c_str());
        if (jpeg_ && (in.depth != 8 || in.channels != out_.channels)) row_.resize(out_.row_bytes());
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            unsigned char* row = const_cast<unsigned char*>(rows + i * rowBytes);
            if (!row_.empty()) {
                to_8bit(layout_, row, out_.channels, row_.data());
                row = row_.data();
            }
            if (TIFFWriteScanline(tiff_, row, next_, 0) < 0) {
                if (error.empty()) error = "cannot write row " + std::to_string(next_);
                return false;
            }
        }
        return true;
    }
    bool finish() override {
        if (!TIFFWriteDirectory(tiff_) || TIFFFlush(tiff_) != 1) {
            if (error.empty()) error = "cannot finish the file";
            return false;
        }
        TIFFCleanup(tiff_);  // the descriptor stays the caller's
        tiff_ = nullptr;
        return true;
    }

private:
    int fd_;
    const StripTarget& target_;
    TIFF* tiff_ = nullptr;
    bool jpeg_ = false;
    Layout layout_, out_;
    std::vector<unsigned char> row_;
    uint32_t next_ = 0;
};

// Binary PPM (P6), 16-bit samples big-endian; alpha dropped, grey spread to RGB.
class PpmWriter final : public Writer {
public:
    explicit PpmWriter(std::FILE* file) : file_(file) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        row_.resize(std::size_t(in.width) * 3 * (in.depth / 8));
        if (std::fprintf(file_, "P6\n%u %u\n%d\n", in.width, in.height, in.depth == 16 ? 65535 : 255) < 0) return failed();
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        const int c = layout_.channels;
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* row = rows + i * rowBytes;
            unsigned char* out = row_.data();
            if (layout_.depth == 8) {
                to_8bit(layout_, row, 3, out);
            } else {
                const auto* s = reinterpret_cast<const uint16_t*>(row);
                for (uint32_t x = 0; x < layout_.width; ++x)
                    for (int k = 0; k < 3; ++k) {
                        const uint16_t v = s[std::size_t(x) * c + (c <= 2 ? 0 : k)];
                        *out++ = static_cast<unsigned char>(v >> 8);
                        *out++ = static_cast<unsigned char>(v & 0xFF);
                    }
            }
            if (std::fwrite(row_.data(), 1, row_.size(), file_) != row_.size()) return failed();
        }
        return true;
    }
    bool finish() override { return std::fflush(file_) == 0 || failed(); }

private:
    bool failed() {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    std::FILE* file_;
    Layout layout_;
    std::vector<unsigned char> row_;
};

// 24-bit BMP, bottom-up as every reader expects: each row goes to its own place in the file.
class BmpWriter final : public Writer {
public:
    explicit BmpWriter(int fd) : fd_(fd) {}
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        stride_ = (std::size_t(in.width) * 3 + 3) / 4 * 4;
        const uint64_t size = 54 + uint64_t(stride_) * in.height;
        if (size > 0xFFFFFFFFull || in.width > 0x7FFFFFFF || in.height > 0x7FFFFFFF) {
            error = "a BMP file is at most 4 GiB; this picture needs " + std::to_string(size >> 20) + " MiB";
            return false;
        }
        unsigned char h[54] = {'B', 'M'};
        auto put32 = [&](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        put32(2, uint32_t(size));
        put32(10, 54);
        put32(14, 40);
        put32(18, in.width);
        put32(22, in.height);
        h[26] = 1;
        h[28] = 24;
        put32(34, uint32_t(size - 54));
        if (meta.unit != 0) {
            const double perMetre = meta.unit == 1 ? 100.0 / 2.54 : 100.0;
            put32(38, uint32_t(meta.xres * perMetre + 0.5));
            put32(42, uint32_t(meta.yres * perMetre + 0.5));
        }
        row_.assign(stride_, 0);
        return put(0, h, sizeof h);
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            to_8bit(layout_, rows + i * rowBytes, 3, row_.data());
            for (uint32_t x = 0; x < layout_.width; ++x) std::swap(row_[x * 3], row_[x * 3 + 2]);
            if (!put(54 + off_t(stride_) * off_t(layout_.height - 1 - next_), row_.data(), stride_)) return false;
        }
        return true;
    }
    bool finish() override { return true; }

private:
    bool put(off_t at, const unsigned char* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, at + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += std::size_t(n);
        }
        return true;
    }
    int fd_;
    Layout layout_;
    std::size_t stride_ = 0;
    std::vector<unsigned char> row_;
    uint32_t next_ = 0;
};

// ---- the pipeline ----------------------------------------------------------------------

// The reader decodes bands on a thread of its own while the writer encodes the previous
// ones: the time is that of the slower side, not of both. Three bands at most are alive.
class Bands {
public:
    Bands(Reader& reader, std::size_t bandRows) : reader_(reader), bandRows_(bandRows) {}
    ~Bands() {
        stop();
        if (thread_.joinable()) thread_.join();
    }
    void start() {
        thread_ = std::thread([this] { produce(); });
    }
    // The next band (empty at the end or on failure: see failed()).
    std::vector<unsigned char> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !full_.empty() || done_; });
        if (full_.empty()) return {};
        std::vector<unsigned char> band = std::move(full_.front());
        full_.pop_front();
        room_.notify_one();
        return band;
    }
    void recycle(std::vector<unsigned char> band) {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(band));
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        room_.notify_all();
    }
    bool failed() const { return failed_; }

private:
    void produce() {
        const Layout& l = reader_.layout;
        for (uint32_t y = 0; y < l.height;) {
            const uint32_t rows = uint32_t(std::min<std::size_t>(bandRows_, l.height - y));
            std::vector<unsigned char> band;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [&] { return full_.size() < 2 || stopped_; });
                if (stopped_) break;
                if (!spare_.empty()) {
                    band = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            band.resize(rows * l.row_bytes());
            if (!reader_.read(band.data(), rows)) {
                failed_ = true;
                break;
            }
            y += rows;
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(std::move(band));
            ready_.notify_one();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }
    Reader& reader_;
    std::size_t bandRows_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::vector<unsigned char>> full_;
    std::vector<std::vector<unsigned char>> spare_;
    bool done_ = false, stopped_ = false;
    std::atomic<bool> failed_{false};
};

std::unique_ptr<Writer> make_writer(const StripTarget& target, std::FILE* file, int fd) {
    switch (target.format) {
    case StripFormat::Png: return std::make_unique<PngWriter>(file, target);
    case StripFormat::Jpeg: return std::make_unique<JpegWriter>(file, target);
    case StripFormat::Tiff: return std::make_unique<TiffWriter>(fd, target);
    case StripFormat::Ppm: return std::make_unique<PpmWriter>(file);
    case StripFormat::Bmp: return std::make_unique<BmpWriter>(fd);
    default: return nullptr;
    }
}

}  // namespace

bool WantsStrips(const std::string& source) {
    detail::ensure_session();
    const StripFormat format = format_of(source);
    if (format == StripFormat::None) return false;
    std::unique_ptr<Reader> reader = open_reader(source);
    if (!reader || reader->layout.width == 0) return false;
    const uint64_t w = reader->layout.width, h = reader->layout.height;
    return w * h > tram::kStripPixels || w > GetMagickResourceLimit(WidthResource) ||
           h > GetMagickResourceLimit(HeightResource) || w * h * 8 > GetMagickResourceLimit(MemoryResource);
}

StripResult ConvertByStrips(const std::string& source, const StripTarget& target,
                            const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    detail::Deadline deadline;
    std::unique_ptr<Reader> reader = open_reader(source);
    if (!reader) return StripResult::NotApplicable;
    if (reader->unsupported) return StripResult::NotApplicable;
    if (!reader->error.empty() || reader->layout.width == 0) {
        set_error(source, detail::damaged_text(reader->error.empty() ? "it has no rows" : reader->error));
        return StripResult::Failed;
    }
    const Layout layout = reader->layout;

    tram::TempTarget temp(target.path, "");
    if (!temp.ok()) {
        set_error(target.path, temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
        return StripResult::Failed;
    }
    // The stdio writers get a descriptor of their own, closed with their stream.
    std::FILE* file = nullptr;
    if (target.format != StripFormat::Tiff && target.format != StripFormat::Bmp) {
        const int copy = ::dup(temp.descriptor());
        file = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
        if (!file) {
            if (copy >= 0) ::close(copy);
            set_error(target.path, std::strerror(errno));
            return StripResult::Failed;
        }
        std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    }
    struct Closer {
        std::FILE*& f;
        ~Closer() {
            if (f) std::fclose(f);
        }
    } closer{file};
    std::unique_ptr<Writer> writer = make_writer(target, file, temp.descriptor());
    if (!writer) return StripResult::NotApplicable;
    if (!writer->begin(layout, reader->meta)) {
        set_error(target.path, writer->error);
        return StripResult::Failed;
    }

    const std::size_t bandRows = std::clamp<std::size_t>((8u << 20) / std::max<std::size_t>(1, layout.row_bytes()), 16, 1024);
    Bands bands(*reader, bandRows);
    bands.start();
    uint32_t written = 0;
    int shown = -1;
    while (written < layout.height) {
        if (deadline.expired()) {
            bands.stop();
            set_error(source, tram::child_stop_requested()
                                  ? std::string("stopped")
                                  : "the conversion took longer than " + std::to_string(OperationSeconds()) + " s");
            return StripResult::Failed;
        }
        std::vector<unsigned char> band = bands.next();
        if (band.empty()) break;
        const uint32_t rows = uint32_t(band.size() / layout.row_bytes());
        if (!writer->write(band.data(), rows)) {
            bands.stop();
            set_error(target.path, writer->error);
            return StripResult::Failed;
        }
        written += rows;
        bands.recycle(std::move(band));
        const int percent = int(uint64_t(written) * 100 / layout.height);
        if (progress && percent != shown) progress(shown = percent);
    }
    if (bands.failed() || written < layout.height) {
        set_error(source, detail::damaged_text(reader->error.empty() ? "it ends before its last row" : reader->error));
        return StripResult::Failed;
    }
    if (!writer->finish() || (file && std::fflush(file) != 0)) {
        set_error(target.path, writer->error.empty() ? std::strerror(errno) : writer->error);
        return StripResult::Failed;
    }
    if (!temp.commit()) {
        set_error(target.path, temp.failure());
        return StripResult::Failed;
    }
    if (!reader->warning.empty()) detail::set_warning(reader->warning);
    return StripResult::Written;
}

}  // namespace tmgraph
