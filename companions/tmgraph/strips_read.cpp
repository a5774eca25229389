// The band decoders: libjpeg, libpng and libtiff, a few rows at a time.
#include <cerrno>
#include <cstdlib>

#include "common/child_process.h"
#include "magick_session.h"
#include "strips_parts.h"

namespace tmgraph::strips {

// ---- JPEG ------------------------------------------------------------------------------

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
    bool open(const std::string& path, bool headerOnly) {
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
        if (headerOnly) {  // a progressive JPEG decodes all of itself when it starts
            layout = {d_.image_width, d_.image_height, d_.num_components, 8};
            return true;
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
// ---- PNG -------------------------------------------------------------------------------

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
    bool open(const std::string& path, bool headerOnly) {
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
        if (passes > 1 && !headerOnly) return deinterlace(passes);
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
                if (tram::child_stop_requested()) {
                    error = "stopped";
                    return false;
                }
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
    bool open(const std::string& path, bool) {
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

std::unique_ptr<Reader> open_reader(const std::string& path, bool headerOnly) {
    switch (format_of(path)) {
        case StripFormat::Jpeg: {
            auto r = std::make_unique<JpegReader>();
            r->open(path, headerOnly);
            return r;
        }
        case StripFormat::Png: {
            auto r = std::make_unique<PngReader>();
            r->open(path, headerOnly);
            return r;
        }
        case StripFormat::Tiff: {
            auto r = std::make_unique<TiffReader>();
            r->open(path, headerOnly);
            return r;
        }
        default:
            return nullptr;
    }
}

}  // namespace tmgraph::strips
