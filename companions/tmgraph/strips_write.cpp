// The band encoders: libpng, libjpeg and libtiff, and PPM and BMP of our own, a few rows
// at a time.
#include <algorithm>
#include <cerrno>

#include "strips_parts.h"

namespace tmgraph::strips {

void to_8bit(const Layout& in, const unsigned char* row, int channels, unsigned char* out) {
    for (uint32_t x = 0; x < in.width; ++x) {
        unsigned char px[4] = {0, 0, 0, 255};
        for (int c = 0; c < in.channels; ++c)
            px[c] = in.depth == 16
                        ? static_cast<unsigned char>(reinterpret_cast<const uint16_t*>(row)[x * in.channels + c] >> 8)
                        : row[std::size_t(x) * in.channels + c];
        const bool grey = in.channels <= 2;
        for (int c = 0; c < channels; ++c) *out++ = grey ? px[0] : px[c];
    }
}

bool put_at(int fd, off_t at, const unsigned char* data, std::size_t size, std::string* error) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

namespace {

class PngWriter final : public Writer {
public:
    PngWriter(std::FILE* file, const StripTarget& target) : file_(file), target_(target) {}
    ~PngWriter() override {
        if (png_) png_destroy_write_struct(&png_, &info_);
    }
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        meta_ = meta;
        // A palette of 2 to 256 colours (as the library's -colors): the header waits for it.
        if (target_.colours >= 2) {
            palette_ = std::make_unique<Palette>();
            palette_->start(in, target_.colours, target_.transparent, true);
            indexes_.resize(in.width);
            return true;
        }
        return header();
    }
    bool surveys() const override { return palette_ && target_.colours != 2; }
    void survey(const unsigned char* rows, uint32_t count) override { palette_->survey(rows, count); }

private:
    bool header() {
        const Layout& in = layout_;
        const Meta& meta = meta_;
        headed_ = true;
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
        int depth = in.depth, type = kTypes[in.channels - 1];
        std::vector<png_color> plte;
        std::vector<png_byte> trns;
        if (palette_) {
            palette_->build();
            const std::vector<uint32_t>& colours = palette_->colours();
            // The fewest bits that hold every index, as the library writes them.
            depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
            type = PNG_COLOR_TYPE_PALETTE;
            for (uint32_t c : colours) plte.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
            if (palette_->transparent_index() >= 0) {
                trns.assign(std::size_t(palette_->transparent_index()) + 1, 255);
                trns.back() = 0;
            }
        }
        png_set_IHDR(png_, info_, in.width, in.height, depth, type,
                     target_.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!plte.empty()) png_set_PLTE(png_, info_, plte.data(), int(plte.size()));
        if (!trns.empty()) png_set_tRNS(png_, info_, trns.data(), int(trns.size()), nullptr);
        png_color_16 key{};
        if (!palette_ && transparent_key(key)) png_set_tRNS(png_, info_, nullptr, 0, &key);
        // As the library reads the quality: tens the zlib level, units the filter (5 and
        // above: adaptive).
        const int quality = target_.quality > 0 ? target_.quality : 75;
        png_set_compression_level(png_, std::min(9, quality / 10));
        static constexpr int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                           PNG_FILTER_PAETH};
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, quality % 10 < 5 ? kFilters[quality % 10] : PNG_ALL_FILTERS);
        if (!meta.icc.empty()) {
            png_set_iCCP(png_, info_, "icc", PNG_COMPRESSION_TYPE_BASE, meta.icc.data(), png_uint_32(meta.icc.size()));
            keptIcc = true;
        }
        if (!meta.exif.empty()) {
            png_set_eXIf_1(png_, info_, png_uint_32(meta.exif.size()), const_cast<png_bytep>(meta.exif.data()));
            keptExif = true;
        }
        if (meta.unit != 0 && meta.xres > 0 && meta.yres > 0) {
            const double perMetre = meta.unit == 1 ? 100.0 / 2.54 : 100.0;
            png_set_pHYs(png_, info_, png_uint_32(meta.xres * perMetre + 0.5), png_uint_32(meta.yres * perMetre + 0.5),
                         PNG_RESOLUTION_METER);
        }
        std::vector<png_text> texts;
        std::string software = target_.software, comment = target_.comment;
        if (!software.empty())
            texts.push_back({PNG_TEXT_COMPRESSION_NONE, const_cast<char*>("Software"), software.data(), software.size(),
                             0, nullptr, nullptr});
        if (!comment.empty())
            texts.push_back({PNG_TEXT_COMPRESSION_NONE, const_cast<char*>("Comment"), comment.data(), comment.size(), 0,
                             nullptr, nullptr});
        std::string xmp = meta.xmp;
        if (!xmp.empty()) {
            png_text t{};
            t.compression = PNG_ITXT_COMPRESSION_NONE;
            t.key = const_cast<char*>("XML:com.adobe.xmp");
            t.text = xmp.data();
            t.itxt_length = xmp.size();
            t.lang = const_cast<char*>("");
            t.lang_key = const_cast<char*>("");
            texts.push_back(t);
            keptXmp = true;
        }
        if (!texts.empty()) png_set_text(png_, info_, texts.data(), int(texts.size()));
        png_write_info(png_, info_);
        if (in.depth == 16 && little_endian() && !palette_) png_set_swap(png_);
        if (palette_ && depth < 8) png_set_packing(png_);  // one index a byte in, packed out
        if (target_.interlace) {
            rows_ = std::make_unique<RowFile>();
            if (!rows_->open(stored_bytes(), in.height, &error)) return false;
        }
        return true;
    }
    std::size_t stored_bytes() const { return palette_ ? std::size_t(layout_.width) : layout_.row_bytes(); }
    // The transparent colour at the picture's depth (a 16-bit sample is the 8-bit value
    // times 257, as the library scales a colour's name).
    uint16_t sample(unsigned shift) const {
        const unsigned v = (target_.transparent >> shift) & 0xFFu;
        return static_cast<uint16_t>(layout_.depth == 16 ? v * 257u : v);
    }
    // Without alpha, the colour is the tRNS key: every pixel of exactly that colour is
    // transparent, as the library's -transparent makes it. Grey rows hold a grey colour only.
    bool transparent_key(png_color_16& key) const {
        if (target_.transparent == kNoTransparency || layout_.channels == 2 || layout_.channels == 4) return false;
        key.red = sample(16);
        key.green = sample(8);
        key.blue = sample(0);
        if (layout_.channels == 1) {
            if (key.red != key.green || key.green != key.blue) return false;
            key.gray = key.red;
        }
        return true;
    }
    // With alpha, pixels of exactly that colour lose their opacity.
    template <typename Sample>
    void clear_matching(Sample* px) const {
        const int n = layout_.channels;
        const Sample r = Sample(sample(16)), g = Sample(sample(8)), b = Sample(sample(0));
        for (uint32_t x = 0; x < layout_.width; ++x, px += n) {
            const bool match = n == 2 ? (r == g && g == b && px[0] == r) : (px[0] == r && px[1] == g && px[2] == b);
            if (match) px[n - 1] = 0;
        }
    }
    bool clears_alpha() const {
        return !palette_ && target_.transparent != kNoTransparency && (layout_.channels == 2 || layout_.channels == 4);
    }

public:
    bool write(const unsigned char* rows, uint32_t count) override {
        if (!headed_ && !header()) return false;
        const std::size_t rowBytes = layout_.row_bytes();
        if (setjmp(png_jmpbuf(png_))) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* row = rows + i * rowBytes;
            if (palette_) {
                palette_->map(row, indexes_.data());
                row = indexes_.data();
            } else if (clears_alpha()) {
                cleared_.assign(row, row + rowBytes);
                if (layout_.depth == 16)
                    clear_matching(reinterpret_cast<uint16_t*>(cleared_.data()));
                else
                    clear_matching(cleared_.data());
                row = cleared_.data();
            }
            if (!rows_)
                png_write_row(png_, row);
            else if (!rows_->put(next_++, row, &error))
                return false;
        }
        return true;
    }
    bool finish() override {
        if (!headed_ && !header()) return false;
        std::vector<unsigned char> row(rows_ ? stored_bytes() : 0);
        if (setjmp(png_jmpbuf(png_))) return false;
        if (rows_) {
            const int passes = png_set_interlace_handling(png_);
            for (int pass = 0; pass < passes; ++pass)
                for (uint32_t y = 0; y < layout_.height; ++y) {
                    if (!rows_->get(y, row.data(), &error)) return false;
                    png_write_row(png_, row.data());
                }
        }
        // Every chunk went before the rows: libpng would write the eXIf chunk a second time.
        png_write_end(png_, nullptr);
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
    Meta meta_;
    std::unique_ptr<Palette> palette_;
    std::vector<unsigned char> indexes_;
    std::vector<unsigned char> cleared_;
    static constexpr uint32_t kNoTransparency = 0xFFFFFFFFu;
    bool headed_ = false;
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
            error = "a JPEG picture is at most " + std::to_string(JPEG_MAX_DIMENSION) +
                    " pixels wide and high; this one is " + std::to_string(in.width) + "x" + std::to_string(in.height);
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
        // EXIF first, as readers look for it right after the start of the file.
        static const char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";  // with its 0, 29 bytes
        if (!meta.exif.empty() && meta.exif.size() + sizeof kExif <= 65533) {
            std::vector<unsigned char> app1(sizeof kExif + meta.exif.size());
            std::memcpy(app1.data(), kExif, sizeof kExif);
            std::memcpy(app1.data() + sizeof kExif, meta.exif.data(), meta.exif.size());
            jpeg_write_marker(&c_, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
            keptExif = true;
        }
        if (!meta.xmp.empty() && meta.xmp.size() + sizeof kXmp <= 65533) {
            std::vector<unsigned char> app1(sizeof kXmp + meta.xmp.size());
            std::memcpy(app1.data(), kXmp, sizeof kXmp);
            std::memcpy(app1.data() + sizeof kXmp, meta.xmp.data(), meta.xmp.size());
            jpeg_write_marker(&c_, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
            keptXmp = true;
        }
        if (!meta.icc.empty()) {
            jpeg_write_icc_profile(&c_, meta.icc.data(), unsigned(meta.icc.size()));
            keptIcc = true;
        }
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
    // One directory of a file of several pictures: shared stays open after finish.
    TiffWriter(int fd, const StripTarget& target, TIFF* shared, bool big)
        : fd_(fd), target_(target), shared_(shared), sharedBig_(big) {}
    ~TiffWriter() override {
        if (tiff_ && !shared_) TIFFCleanup(tiff_);  // the descriptor is the temporary target's, closed by it
    }
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        uint16_t compression = COMPRESSION_NONE;
        switch (target_.compression) {
            case kLZWCompression:
                compression = COMPRESSION_LZW;
                break;
            case kZipCompression:
                compression = COMPRESSION_ADOBE_DEFLATE;
                break;
            case kJPEGCompression:
                compression = COMPRESSION_JPEG;
                break;
            case kRunlengthEncodedCompression:
                compression = COMPRESSION_PACKBITS;
                break;
            case kFaxCompression:
                compression = COMPRESSION_CCITTFAX3;
                break;
            case kGroup4Compression:
                compression = COMPRESSION_CCITTFAX4;
                break;
            default:
                break;
        }
        // JPEG in TIFF takes 8-bit grey or RGB: alpha and 16-bit samples are cut.
        jpeg_ = compression == COMPRESSION_JPEG;
        out_ = in;
        if (jpeg_) out_ = {in.width, in.height, in.channels <= 2 ? 1 : 3, 8};
        // A palette of 16 or 256 colours in 4 or 8 bits; black and white (two colours, or a
        // fax coding) in one bit, 1 black as fax readers expect.
        const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
        const int colours = fax ? 2 : target_.colours;
        if (colours >= 2 && !jpeg_) {
            palette_ = std::make_unique<Palette>();
            palette_->start(in, colours, 0xFFFFFFFFu, false);
            bits_ = colours == 2 ? 1 : colours <= 16 ? 4 : 8;
            out_ = {in.width, in.height, 1, 8};
            indexes_.resize(in.width);
            row_.assign((std::size_t(in.width) * bits_ + 7) / 8, 0);
            if (colours == 2) palette_->build();
        }
        const std::size_t outRow = palette_ ? row_.size() : out_.row_bytes();
        // Past 4 GiB only BigTIFF has the offsets.
        const bool big = shared_ ? sharedBig_ : double(outRow) * out_.height > 3.5 * 1024 * 1024 * 1024;
        // Little-endian, as the EXIF directories placed in it are.
        tiff_ = shared_ ? shared_ : tiff_open(target_.path, big ? "w8l" : "wl", fd_, &error);
        if (!big) exif_ = meta.exif;
        if (!tiff_) return false;
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, out_.width);
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, out_.height);
        TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, uint16_t(palette_ ? bits_ : out_.depth));
        TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, uint16_t(out_.channels));
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Rows go as stored: the camera's orientation says how to show them, as in its EXIF.
        const bool turned = meta.orientation > 1 && meta.orientation <= 8;
        TIFFSetField(tiff_, TIFFTAG_ORIENTATION, uint16_t(turned ? meta.orientation : ORIENTATION_TOPLEFT));
        TIFFSetField(tiff_, TIFFTAG_COMPRESSION, compression);
        if (out_.channels == 2 || out_.channels == 4) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff_, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (jpeg_ && out_.channels == 3) {
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else if (palette_) {
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC,
                         bits_ == 1 ? (fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK) : PHOTOMETRIC_PALETTE);
            white_ = !fax;
        } else {
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, out_.channels <= 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        }
        if (jpeg_) TIFFSetField(tiff_, TIFFTAG_JPEGQUALITY, target_.quality > 0 ? std::min(100, target_.quality) : 75);
        if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) && !palette_)
            TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Strips of about 256 KiB (16 rows at least for JPEG's blocks).
        uint32_t rows = std::max<uint32_t>(1, uint32_t((256u << 10) / std::max<std::size_t>(1, outRow)));
        if (jpeg_) rows = std::max<uint32_t>(16, rows / 16 * 16);
        TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, std::min(rows, out_.height));
        if (meta.unit != 0 && meta.xres > 0 && meta.yres > 0) {
            TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, uint16_t(meta.unit == 1 ? RESUNIT_INCH : RESUNIT_CENTIMETER));
            TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, float(meta.xres));
            TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, float(meta.yres));
        }
        if (!meta.icc.empty()) {
            TIFFSetField(tiff_, TIFFTAG_ICCPROFILE, uint32_t(meta.icc.size()), meta.icc.data());
            keptIcc = true;
        }
        if (!meta.xmp.empty()) {
            TIFFSetField(tiff_, TIFFTAG_XMLPACKET, uint32_t(meta.xmp.size()), meta.xmp.data());
            keptXmp = true;
        }
        if (!target_.software.empty()) TIFFSetField(tiff_, TIFFTAG_SOFTWARE, target_.software.c_str());
        if (!target_.copyright.empty()) TIFFSetField(tiff_, TIFFTAG_COPYRIGHT, target_.copyright.c_str());
        if (!target_.artist.empty()) TIFFSetField(tiff_, TIFFTAG_ARTIST, target_.artist.c_str());
        if (!target_.comment.empty()) TIFFSetField(tiff_, TIFFTAG_IMAGEDESCRIPTION, target_.comment.c_str());
        if (!target_.label.empty()) TIFFSetField(tiff_, TIFFTAG_PAGENAME, target_.label.c_str());
        if (jpeg_ && (in.depth != 8 || in.channels != out_.channels)) row_.resize(out_.row_bytes());
        return true;
    }
    bool surveys() const override { return palette_ && bits_ > 1; }
    void survey(const unsigned char* rows, uint32_t count) override { palette_->survey(rows, count); }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (palette_ && bits_ > 1 && !mapped_) {
            // The colour map, once the colours are chosen: 16-bit samples, 2^bits of each.
            mapped_ = true;
            palette_->build();
            std::vector<uint16_t> r(std::size_t(1) << bits_), g(r.size()), b(r.size());
            const std::vector<uint32_t>& colours = palette_->colours();
            for (std::size_t k = 0; k < colours.size() && k < r.size(); ++k) {
                r[k] = uint16_t(((colours[k] >> 16) & 0xFF) * 257);
                g[k] = uint16_t(((colours[k] >> 8) & 0xFF) * 257);
                b[k] = uint16_t((colours[k] & 0xFF) * 257);
            }
            TIFFSetField(tiff_, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            unsigned char* row = const_cast<unsigned char*>(rows + i * rowBytes);
            if (palette_) {
                pack(row);
                row = row_.data();
            } else if (!row_.empty()) {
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
        if (!exif_.empty() && !place_exif()) return false;
        // A shared file's next directory is still empty: flushing it would write it.
        if (!TIFFWriteDirectory(tiff_) || (!shared_ && TIFFFlush(tiff_) != 1)) {
            if (error.empty()) error = "cannot finish the file";
            return false;
        }
        if (!shared_) TIFFCleanup(tiff_);
        tiff_ = nullptr;
        return true;
    }

private:
    // Palette indexes, or black and white bits, most significant first.
    void pack(const unsigned char* row) {
        palette_->map(row, indexes_.data());
        if (bits_ == 8) {
            std::memcpy(row_.data(), indexes_.data(), indexes_.size());
            return;
        }
        std::fill(row_.begin(), row_.end(), 0);
        const std::vector<uint32_t>& colours = palette_->colours();
        for (uint32_t x = 0; x < layout_.width; ++x) {
            unsigned v = indexes_[x];
            if (bits_ == 1) v = (colours[v] != 0) == white_ ? 1 : 0;
            const uint32_t at = x * uint32_t(bits_);
            row_[at / 8] |= static_cast<unsigned char>(v << (8 - bits_ - at % 8));
        }
    }
    // The EXIF directories go after the last strip, before the file's own directory, which
    // points to them; its main-directory texts become the file's where the settings gave none.
    bool place_exif() {
        if (TIFFFlushData(tiff_) != 1) {
            if (error.empty()) error = "cannot write the last rows";
            return false;
        }
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0 || end > off_t(0xFFFFFFFFu) - off_t(exif_.size()) * 2 - 16) return true;  // beyond 32-bit offsets
        const uint32_t base = uint32_t(end + 1) & ~1u;
        TiffExif placed;
        if (!tiff_exif(exif_, base, placed)) return true;
        static const unsigned char kPad = 0;
        if ((base != uint64_t(end) && !put_at(fd_, end, &kPad, 1, &error)) ||
            (!placed.block.empty() && !put_at(fd_, off_t(base), placed.block.data(), placed.block.size(), &error)))
            return false;
        if (placed.exif) TIFFSetField(tiff_, TIFFTAG_EXIFIFD, uint64_t(placed.exif));
        if (placed.gps) TIFFSetField(tiff_, TIFFTAG_GPSIFD, uint64_t(placed.gps));
        for (const auto& [tag, text] : placed.texts) {
            const bool set = (tag == TIFFTAG_ARTIST && !target_.artist.empty()) ||
                             (tag == TIFFTAG_COPYRIGHT && !target_.copyright.empty()) ||
                             (tag == TIFFTAG_IMAGEDESCRIPTION && !target_.comment.empty()) ||
                             (tag == TIFFTAG_SOFTWARE && !target_.software.empty());
            if (!set) TIFFSetField(tiff_, tag, text.c_str());
        }
        keptExif = true;
        return true;
    }
    int fd_;
    const StripTarget& target_;
    std::vector<unsigned char> exif_;
    std::unique_ptr<Palette> palette_;
    std::vector<unsigned char> indexes_;
    int bits_ = 8;
    bool mapped_ = false, white_ = true;  // white_: a set bit is white (else black)
    TIFF* tiff_ = nullptr;
    TIFF* shared_ = nullptr;
    bool sharedBig_ = false;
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
        if (std::fprintf(file_, "P6\n%u %u\n%d\n", in.width, in.height, in.depth == 16 ? 65535 : 255) < 0)
            return failed();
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

// BMP, bottom-up as every reader expects: 24-bit, or 2, 16 or 256 colours in 1, 4 or 8
// bits. Each row goes to its own place in the file; run-length coded 8-bit rows (whose
// places are not known before) wait in the work folder and go out last row first.
class BmpWriter final : public Writer {
public:
    BmpWriter(int fd, const StripTarget& target) : fd_(fd), target_(target) {}
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        meta_ = meta;
        if (target_.colours >= 2) {
            bits_ = target_.colours == 2 ? 1 : target_.colours <= 16 ? 4 : 8;
            rle_ = target_.rle && bits_ == 8;
            palette_ = std::make_unique<Palette>();
            palette_->start(in, target_.colours, 0xFFFFFFFFu, false);
            indexes_.resize(in.width);
        }
        stride_ = (std::size_t(in.width) * bits_ + 31) / 32 * 4;
        const uint64_t size = 54 + 1024 + uint64_t(stride_) * in.height;
        if (size > 0xFFFFFFFFull || in.width > 0x7FFFFFFF || in.height > 0x7FFFFFFF) {
            error = "a BMP file is at most 4 GiB; this picture needs " + std::to_string(size >> 20) + " MiB";
            return false;
        }
        row_.assign(stride_, 0);
        if (rle_) {
            rows_ = std::make_unique<RowFile>();
            if (!rows_->open(in.width, in.height, &error)) return false;
        }
        if (palette_ && bits_ == 1) palette_->build();
        return palette_ ? true : header(0);
    }
    bool surveys() const override { return palette_ && bits_ > 1; }
    void survey(const unsigned char* rows, uint32_t count) override { palette_->survey(rows, count); }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (palette_ && !headed_) {
            if (bits_ > 1) palette_->build();
            if (!header(0)) return false;
        }
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            const unsigned char* row = rows + i * rowBytes;
            if (rle_) {
                palette_->map(row, indexes_.data());
                if (!rows_->put(next_, indexes_.data(), &error)) return false;
                continue;
            }
            if (palette_) {
                pack(row);
            } else {
                to_8bit(layout_, row, 3, row_.data());
                for (uint32_t x = 0; x < layout_.width; ++x) std::swap(row_[x * 3], row_[x * 3 + 2]);
            }
            if (!put(off_t(offset_) + off_t(stride_) * off_t(layout_.height - 1 - next_), row_.data(), stride_))
                return false;
        }
        return true;
    }
    bool finish() override { return !rle_ || encode(); }

private:
    bool header(uint32_t imageSize) {
        headed_ = true;
        const std::size_t entries = palette_ ? palette_->colours().size() : 0;
        offset_ = uint32_t(54 + 4 * entries);
        if (imageSize == 0 && !rle_) imageSize = uint32_t(stride_ * layout_.height);
        std::vector<unsigned char> h(offset_, 0);
        h[0] = 'B', h[1] = 'M';
        auto put32 = [&](std::size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) h[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
        };
        put32(2, offset_ + imageSize);
        put32(10, offset_);
        put32(14, 40);
        put32(18, layout_.width);
        put32(22, layout_.height);
        h[26] = 1;
        h[28] = static_cast<unsigned char>(palette_ ? bits_ : 24);
        h[30] = rle_ ? 1 : 0;  // BI_RLE8
        put32(34, imageSize);
        if (meta_.unit != 0) {
            const double perMetre = meta_.unit == 1 ? 100.0 / 2.54 : 100.0;
            put32(38, uint32_t(meta_.xres * perMetre + 0.5));
            put32(42, uint32_t(meta_.yres * perMetre + 0.5));
        }
        put32(46, uint32_t(entries));
        for (std::size_t k = 0; k < entries; ++k) {
            const uint32_t c = palette_->colours()[k];
            h[54 + 4 * k] = static_cast<unsigned char>(c);
            h[55 + 4 * k] = static_cast<unsigned char>(c >> 8);
            h[56 + 4 * k] = static_cast<unsigned char>(c >> 16);
        }
        return put(0, h.data(), h.size());
    }
    void pack(const unsigned char* row) {
        palette_->map(row, indexes_.data());
        std::fill(row_.begin(), row_.end(), 0);
        for (uint32_t x = 0; x < layout_.width; ++x) {
            const uint32_t at = x * uint32_t(bits_);
            row_[at / 8] |= static_cast<unsigned char>(indexes_[x] << (8 - bits_ - at % 8));
        }
    }
    // RLE8, last row first: runs as (count, index), other stretches of three or more as
    // (0, count, indexes, a pad to an even length); each row ends with (0, 0), the picture
    // with (0, 1).
    bool encode() {
        uint64_t at = offset_;
        std::vector<unsigned char> out;
        for (uint32_t y = layout_.height; y-- > 0;) {
            if (!rows_->get(y, indexes_.data(), &error)) return false;
            out.clear();
            const unsigned char* p = indexes_.data();
            const std::size_t n = indexes_.size();
            for (std::size_t x = 0; x < n;) {
                std::size_t run = 1;
                while (x + run < n && run < 255 && p[x + run] == p[x]) ++run;
                std::size_t plain = 0;
                if (run == 1)
                    while (x + plain < n && plain < 255 && !(x + plain + 1 < n && p[x + plain] == p[x + plain + 1]))
                        ++plain;
                if (plain >= 3) {
                    out.push_back(0);
                    out.push_back(static_cast<unsigned char>(plain));
                    out.insert(out.end(), p + x, p + x + plain);
                    if (plain % 2) out.push_back(0);
                    x += plain;
                } else {
                    out.push_back(static_cast<unsigned char>(run));
                    out.push_back(p[x]);
                    x += run;
                }
            }
            out.push_back(0);
            out.push_back(y == 0 ? 1 : 0);
            if (at + out.size() > 0xFFFFFFFFull) {
                error = "a BMP file is at most 4 GiB; this picture's runs need more";
                return false;
            }
            if (!put(off_t(at), out.data(), out.size())) return false;
            at += out.size();
        }
        return header(uint32_t(at - offset_));
    }
    bool put(off_t at, const unsigned char* data, std::size_t size) { return put_at(fd_, at, data, size, &error); }
    int fd_;
    const StripTarget& target_;
    Layout layout_;
    Meta meta_;
    std::unique_ptr<Palette> palette_;
    std::unique_ptr<RowFile> rows_;
    int bits_ = 24;
    bool rle_ = false, headed_ = false;
    uint32_t offset_ = 54;
    std::size_t stride_ = 0;
    std::vector<unsigned char> row_, indexes_;
    uint32_t next_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_tiff_page_writer(const StripTarget& target, TIFF* tiff, int fd, bool big) {
    return std::make_unique<TiffWriter>(fd, target, tiff, big);
}

std::unique_ptr<Writer> make_writer(const StripTarget& target, std::FILE* file, int fd) {
    switch (target.format) {
        case StripFormat::Png:
            return std::make_unique<PngWriter>(file, target);
        case StripFormat::Jpeg:
            return std::make_unique<JpegWriter>(file, target);
        case StripFormat::Tiff:
            return std::make_unique<TiffWriter>(fd, target);
        case StripFormat::Ppm:
            return std::make_unique<PpmWriter>(file);
        case StripFormat::Bmp:
            return std::make_unique<BmpWriter>(fd, target);
        case StripFormat::Gif:
            return make_gif_writer(target, file);
        case StripFormat::Miff:
            return make_miff_writer(file);
        default:
            return make_classic_writer(target, file, fd);
    }
}
}  // namespace tmgraph::strips
