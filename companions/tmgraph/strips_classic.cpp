// The band encoders of the classic raster formats, our own: TGA, PCX and DCX, SGI, Sun
// raster, PGM, PBM and PNM, XWD, MTV, AVS, XBM and XPM, a few rows at a time. Each refuses a picture its header cannot describe
// before a byte is written.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "strips_parts.h"

namespace tmgraph::strips {
namespace {

void put16le(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put16be(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void put32be(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::string size_text(const Layout& in) { return std::to_string(in.width) + "x" + std::to_string(in.height); }

// Formats whose header keeps width and height in 16 bits (or a little less).
bool fits(const Layout& in, uint32_t most, const char* format, std::string* error) {
    if (in.width <= most && in.height <= most) return true;
    *error = std::string("a ") + format + " picture is at most " + std::to_string(most) +
             " pixels wide and high; this one is " + size_text(in);
    return false;
}

// Writers on a stdio stream: a failed write leaves errno's reason.
class StreamWriter : public Writer {
protected:
    explicit StreamWriter(std::FILE* file) : file_(file) {}
    bool out(const void* data, std::size_t size) {
        if (size == 0 || std::fwrite(data, 1, size, file_) == size) return true;
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    bool finish() override {
        if (std::fflush(file_) == 0) return true;
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    std::FILE* file_;
    Layout layout_;
};

// ---- TGA -------------------------------------------------------------------------------
// Top-left origin (descriptor bit 5), so rows go out as they come. Grey stays grey, alpha
// makes 32-bit BGRA; a palette of 2, 16 or 256 colours is written colour-mapped (8-bit).
class TgaWriter final : public StreamWriter {
public:
    TgaWriter(std::FILE* file, const StripTarget& target) : StreamWriter(file), target_(target) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        if (!fits(in, 0xFFFF, "TGA", &error)) return false;
        mapped_ = target_.colours >= 2;
        grey_ = !mapped_ && in.channels == 1;
        bytes_ = mapped_ || grey_ ? 1 : (in.channels == 2 || in.channels == 4) ? 4 : 3;
        if (mapped_) palette_.start(in, target_.colours, 0xFFFFFFFFu, false);
        row_.resize(std::size_t(in.width) * bytes_);
        if (!mapped_) return header();
        return true;
    }
    bool surveys() const override { return mapped_ && target_.colours != 2; }
    void survey(const unsigned char* rows, uint32_t count) override { palette_.survey(rows, count); }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (mapped_ && !headed_) {
            palette_.build();
            if (!header()) return false;
        }
        const std::size_t rowBytes = layout_.row_bytes();
        std::vector<unsigned char> px(std::size_t(layout_.width) * 4);
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* row = rows + i * rowBytes;
            if (mapped_) {
                palette_.map(row, row_.data());
            } else if (grey_) {
                to_8bit(layout_, row, 1, row_.data());
            } else {
                to_8bit(layout_, row, 4, px.data());
                const bool alpha = bytes_ == 4;
                for (uint32_t x = 0; x < layout_.width; ++x) {
                    const unsigned char* p = &px[x * 4];
                    unsigned char* o = &row_[std::size_t(x) * bytes_];
                    o[0] = p[2], o[1] = p[1], o[2] = p[0];
                    // to_8bit spreads grey to all four: the alpha of grey+alpha is its second sample
                    if (alpha) o[3] = layout_.channels == 2 ? alpha_of_grey(row, x) : p[3];
                }
            }
            if (!(target_.rle ? packets() : out(row_.data(), row_.size()))) return false;
        }
        return true;
    }

private:
    unsigned char alpha_of_grey(const unsigned char* row, uint32_t x) const {
        return layout_.depth == 16
                   ? static_cast<unsigned char>(reinterpret_cast<const uint16_t*>(row)[std::size_t(x) * 2 + 1] >> 8)
                   : row[std::size_t(x) * 2 + 1];
    }
    bool header() {
        headed_ = true;
        unsigned char h[18] = {};
        const std::vector<uint32_t>& map = palette_.colours();
        h[1] = mapped_ ? 1 : 0;
        h[2] = static_cast<unsigned char>((mapped_ ? 1 : grey_ ? 3 : 2) + (target_.rle ? 8 : 0));
        if (mapped_) {
            put16le(h + 5, uint32_t(map.size()));
            h[7] = 24;
        }
        put16le(h + 12, layout_.width);
        put16le(h + 14, layout_.height);
        h[16] = static_cast<unsigned char>(bytes_ * 8);
        h[17] = static_cast<unsigned char>(0x20 | (bytes_ == 4 ? 8 : 0));
        if (!out(h, sizeof h)) return false;
        for (uint32_t c : map) {
            const unsigned char bgr[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                          static_cast<unsigned char>(c >> 16)};
            if (!out(bgr, 3)) return false;
        }
        return true;
    }
    // Run-length packets of at most 128 pixels, none across the end of a row.
    bool packets() {
        const std::size_t n = layout_.width, b = std::size_t(bytes_);
        const unsigned char* p = row_.data();
        auto same = [&](std::size_t i, std::size_t j) { return std::memcmp(p + i * b, p + j * b, b) == 0; };
        packed_.clear();
        for (std::size_t x = 0; x < n;) {
            std::size_t run = 1;
            while (x + run < n && run < 128 && same(x, x + run)) ++run;
            if (run >= 2) {
                packed_.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
                packed_.insert(packed_.end(), p + x * b, p + (x + 1) * b);
                x += run;
                continue;
            }
            std::size_t raw = 1;
            while (x + raw < n && raw < 128 && !(x + raw + 1 < n && same(x + raw, x + raw + 1))) ++raw;
            packed_.push_back(static_cast<unsigned char>(raw - 1));
            packed_.insert(packed_.end(), p + x * b, p + (x + raw) * b);
            x += raw;
        }
        return out(packed_.data(), packed_.size());
    }
    const StripTarget& target_;
    Palette palette_;
    bool mapped_ = false, grey_ = false, headed_ = false;
    int bytes_ = 3;
    std::vector<unsigned char> row_, packed_;
};

// ---- PCX -------------------------------------------------------------------------------
// Version 5, run-length coded: grey as one 8-bit plane with a grey palette at the end,
// colour as three planes. Each plane of a row is coded by itself. DCX: the same picture as
// the one page of its page table.
class PcxWriter final : public StreamWriter {
public:
    PcxWriter(std::FILE* file, bool dcx) : StreamWriter(file), dcx_(dcx) {}
    bool begin(const Layout& in, const Meta& meta) override {
        layout_ = in;
        // The last column's number is 16-bit, each plane's bytes an even 16-bit count.
        if (in.width > 65534 || in.height > 65536) {
            error = "a PCX picture is at most 65534 pixels wide and 65536 high; this one is " + size_text(in);
            return false;
        }
        planes_ = in.channels <= 2 ? 1 : 3;
        line_ = (in.width + 1) / 2 * 2;
        unsigned char h[128] = {10, 5, 1, 8};
        put16le(h + 8, in.width - 1);
        put16le(h + 10, in.height - 1);
        const double perInch = meta.unit == 2 ? 2.54 : 1.0;
        if (meta.unit != 0 && meta.xres * perInch < 65536 && meta.yres * perInch < 65536) {
            put16le(h + 12, uint32_t(meta.xres * perInch + 0.5));
            put16le(h + 14, uint32_t(meta.yres * perInch + 0.5));
        }
        h[65] = static_cast<unsigned char>(planes_);
        put16le(h + 66, line_);
        put16le(h + 68, planes_ == 1 ? 2 : 1);  // grey scale, colour
        px_.resize(std::size_t(in.width) * planes_);
        plane_.assign(line_, 0);
        if (dcx_) {
            unsigned char table[12] = {};
            const uint32_t fields[3] = {987654321u, 12, 0};  // its mark, the first page, the table's end
            for (int i = 0; i < 3; ++i)
                for (int b = 0; b < 4; ++b) table[i * 4 + b] = static_cast<unsigned char>(fields[i] >> (8 * b));
            if (!out(table, sizeof table)) return false;
        }
        return out(h, sizeof h);
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            to_8bit(layout_, rows + i * rowBytes, planes_, px_.data());
            packed_.clear();
            for (int c = 0; c < planes_; ++c) {
                for (uint32_t x = 0; x < layout_.width; ++x) plane_[x] = px_[std::size_t(x) * planes_ + c];
                pack();
            }
            if (!out(packed_.data(), packed_.size())) return false;
        }
        return true;
    }
    bool finish() override {
        if (planes_ == 1) {
            std::vector<unsigned char> grey(769);
            grey[0] = 12;
            for (int v = 0; v < 256; ++v)
                grey[1 + v * 3] = grey[2 + v * 3] = grey[3 + v * 3] = static_cast<unsigned char>(v);
            if (!out(grey.data(), grey.size())) return false;
        }
        return StreamWriter::finish();
    }

private:
    // Runs of up to 63 as a count byte (0xC0 | n) and the value; a lone value below 0xC0 as itself.
    void pack() {
        for (std::size_t x = 0; x < line_;) {
            std::size_t run = 1;
            while (x + run < line_ && run < 63 && plane_[x + run] == plane_[x]) ++run;
            if (run > 1 || plane_[x] >= 0xC0) packed_.push_back(static_cast<unsigned char>(0xC0 | run));
            packed_.push_back(plane_[x]);
            x += run;
        }
    }
    bool dcx_;
    int planes_ = 3;
    std::size_t line_ = 0;
    std::vector<unsigned char> px_, plane_, packed_;
};

// ---- SGI -------------------------------------------------------------------------------
// Verbatim storage: plane after plane, rows bottom-up, so each row of each channel goes to
// its own place in the file. 16-bit samples stay 16-bit (big-endian), alpha is a channel.
class SgiWriter final : public Writer {
public:
    explicit SgiWriter(int fd) : fd_(fd) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        if (!fits(in, 0xFFFF, "SGI", &error)) return false;
        bpc_ = in.depth / 8;
        unsigned char h[512] = {};
        put16be(h, 474);
        h[3] = static_cast<unsigned char>(bpc_);
        put16be(h + 4, in.channels == 1 ? 2 : 3);
        put16be(h + 6, in.width);
        put16be(h + 8, in.height);
        put16be(h + 10, uint32_t(in.channels));
        put32be(h + 16, in.depth == 16 ? 65535 : 255);
        plane_.resize(std::size_t(in.width) * bpc_);
        return put_at(fd_, 0, h, sizeof h, &error);
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes(), planeBytes = plane_.size();
        const int c = layout_.channels;
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            const unsigned char* row = rows + i * rowBytes;
            for (int z = 0; z < c; ++z) {
                for (uint32_t x = 0; x < layout_.width; ++x) {
                    if (bpc_ == 2) {
                        put16be(&plane_[std::size_t(x) * 2],
                                reinterpret_cast<const uint16_t*>(row)[std::size_t(x) * c + z]);
                    } else {
                        plane_[x] = row[std::size_t(x) * c + z];
                    }
                }
                const uint64_t line = uint64_t(z) * layout_.height + (layout_.height - 1 - next_);
                if (!put_at(fd_, off_t(512 + line * planeBytes), plane_.data(), planeBytes, &error)) return false;
            }
        }
        return true;
    }
    bool finish() override { return true; }

private:
    int fd_;
    int bpc_ = 1;
    Layout layout_;
    std::vector<unsigned char> plane_;
    uint32_t next_ = 0;
};

// ---- Sun raster ------------------------------------------------------------------------
// The standard type: 24-bit BGR rows, or 8-bit grey with a grey colour map; each row padded
// to an even length. The header counts the pixel bytes in 32 bits.
class RasWriter final : public StreamWriter {
public:
    explicit RasWriter(std::FILE* file) : StreamWriter(file) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        channels_ = in.channels <= 2 ? 1 : 3;
        const std::size_t row = std::size_t(in.width) * channels_;
        padded_ = (row + 1) / 2 * 2;
        const uint64_t length = uint64_t(padded_) * in.height;
        if (length > 0xFFFFFFFFull || in.width > 0x7FFFFFFF || in.height > 0x7FFFFFFF) {
            error = "a Sun raster file holds at most 4 GiB of pixels; this picture needs " +
                    std::to_string(length >> 20) + " MiB";
            return false;
        }
        unsigned char h[32];
        put32be(h, 0x59a66a95u);
        put32be(h + 4, in.width);
        put32be(h + 8, in.height);
        put32be(h + 12, uint32_t(channels_ * 8));
        put32be(h + 16, uint32_t(length));
        put32be(h + 20, 1);                       // standard
        put32be(h + 24, channels_ == 1 ? 1 : 0);  // an RGB map, for grey
        put32be(h + 28, channels_ == 1 ? 768 : 0);
        if (!out(h, sizeof h)) return false;
        if (channels_ == 1) {
            unsigned char map[768];
            for (int p = 0; p < 3; ++p)
                for (int v = 0; v < 256; ++v) map[p * 256 + v] = static_cast<unsigned char>(v);
            if (!out(map, sizeof map)) return false;
        }
        row_.assign(padded_, 0);
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            to_8bit(layout_, rows + i * rowBytes, channels_, row_.data());
            if (channels_ == 3)
                for (uint32_t x = 0; x < layout_.width; ++x) std::swap(row_[x * 3], row_[x * 3 + 2]);
            if (!out(row_.data(), row_.size())) return false;
        }
        return true;
    }

private:
    int channels_ = 3;
    std::size_t padded_ = 0;
    std::vector<unsigned char> row_;
};

// ---- PGM, PBM, PNM ---------------------------------------------------------------------
// PGM: grey (colour by its luma), 16-bit kept. PBM: black and white, dithered as the
// library does. PNM: grey sources as PGM, others as PPM.
class PnmWriter final : public StreamWriter {
public:
    PnmWriter(std::FILE* file, StripFormat format) : StreamWriter(file), format_(format) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        kind_ = format_ == StripFormat::Pbm ? 4 : format_ == StripFormat::Pgm || in.channels <= 2 ? 5 : 6;
        const int wide = in.depth == 16 ? 2 : 1;
        if (kind_ == 4) {
            mono_.start(in, 2, 0xFFFFFFFFu, false);
            mono_.build();
            indexes_.resize(in.width);
            row_.resize((std::size_t(in.width) + 7) / 8);
        } else {
            row_.resize(std::size_t(in.width) * (kind_ == 5 ? 1 : 3) * wide);
        }
        const int most = in.depth == 16 ? 65535 : 255;
        const int n = kind_ == 4 ? std::fprintf(file_, "P4\n%u %u\n", in.width, in.height)
                                 : std::fprintf(file_, "P%d\n%u %u\n%d\n", kind_, in.width, in.height, most);
        if (n < 0) {
            error = std::strerror(errno ? errno : EIO);
            return false;
        }
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* row = rows + i * rowBytes;
            if (kind_ == 4)
                bits(row);
            else if (layout_.depth == 16)
                samples16(reinterpret_cast<const uint16_t*>(row));
            else
                samples8(row);
            if (!out(row_.data(), row_.size())) return false;
        }
        return true;
    }

private:
    void bits(const unsigned char* row) {
        mono_.map(row, indexes_.data());
        std::fill(row_.begin(), row_.end(), 0);
        for (uint32_t x = 0; x < layout_.width; ++x)
            if (mono_.colours()[indexes_[x]] == 0) row_[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    void samples8(const unsigned char* row) {
        if (kind_ == 6) return to_8bit(layout_, row, 3, row_.data());
        const int c = layout_.channels;
        for (uint32_t x = 0; x < layout_.width; ++x) {
            const unsigned char* p = row + std::size_t(x) * c;
            row_[x] = c <= 2 ? p[0] : luma(p[0], p[1], p[2]);
        }
    }
    void samples16(const uint16_t* s) {
        const int c = layout_.channels;
        unsigned char* o = row_.data();
        for (uint32_t x = 0; x < layout_.width; ++x) {
            const uint16_t* p = s + std::size_t(x) * c;
            if (kind_ == 5) {
                const uint32_t v =
                    c <= 2
                        ? p[0]
                        : uint32_t((uint64_t(p[0]) * 13933 + uint64_t(p[1]) * 46871 + uint64_t(p[2]) * 4732 + 32768) >>
                                   16);
                put16be(o, v);
                o += 2;
            } else {
                for (int k = 0; k < 3; ++k, o += 2) put16be(o, p[c <= 2 ? 0 : k]);
            }
        }
    }
    StripFormat format_;
    int kind_ = 6;
    Palette mono_;
    std::vector<unsigned char> indexes_, row_;
};

// ---- XWD, MTV, AVS ---------------------------------------------------------------------
// XWD: a TrueColor ZPixmap of 32-bit big-endian pixels (0x00RRGGBB), as X servers dump
// them. MTV: a text size and RGB rows. AVS: 32-bit sizes and ARGB rows.
class PackedWriter final : public StreamWriter {
public:
    PackedWriter(std::FILE* file, StripFormat format, std::string name)
        : StreamWriter(file), format_(format), name_(std::move(name)) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        const int bytes = format_ == StripFormat::Mtv ? 3 : 4;
        if (uint64_t(in.width) * bytes > 0x7FFFFFFFull || in.height > 0x7FFFFFFF) {
            const char* kind = format_ == StripFormat::Mtv   ? "an MTV"
                               : format_ == StripFormat::Avs ? "an AVS"
                                                             : "an XWD";
            error = std::string(kind) + " picture is at most " + std::to_string(0x7FFFFFFF / bytes) +
                    " pixels wide; this one is " + size_text(in);
            return false;
        }
        px_.resize(std::size_t(in.width) * 4);
        row_.resize(std::size_t(in.width) * bytes);
        if (format_ == StripFormat::Mtv) {
            const std::string h = std::to_string(in.width) + " " + std::to_string(in.height) + "\n";
            return out(h.data(), h.size());
        }
        if (format_ == StripFormat::Avs) {
            unsigned char h[8];
            put32be(h, in.width);
            put32be(h + 4, in.height);
            return out(h, sizeof h);
        }
        const std::string name = name_ + std::string(1, '\0');
        const uint32_t fields[25] = {uint32_t(100 + name.size()),
                                     7,  // version
                                     2,  // ZPixmap
                                     24,
                                     in.width,
                                     in.height,
                                     0,
                                     1,  // most significant byte first
                                     32,
                                     1,
                                     32,
                                     32,  // bits a pixel
                                     in.width * 4,
                                     4,  // TrueColor
                                     0xFF0000,
                                     0xFF00,
                                     0xFF,
                                     8,
                                     256,
                                     0,  // no colour map follows
                                     in.width,
                                     in.height,
                                     0,
                                     0,
                                     0};
        unsigned char h[100];
        for (int i = 0; i < 25; ++i) put32be(h + 4 * i, fields[i]);
        return out(h, sizeof h) && out(name.data(), name.size());
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* row = rows + i * rowBytes;
            if (format_ == StripFormat::Mtv) {
                to_8bit(layout_, row, 3, row_.data());
            } else {
                to_8bit(layout_, row, 4, px_.data());
                const bool alpha = format_ == StripFormat::Avs && (layout_.channels == 2 || layout_.channels == 4);
                for (uint32_t x = 0; x < layout_.width; ++x) {
                    unsigned char* o = &row_[std::size_t(x) * 4];
                    const unsigned char* p = &px_[std::size_t(x) * 4];
                    o[0] = format_ == StripFormat::Xwd ? 0 : alpha ? alpha_at(row, x) : 255;
                    o[1] = p[0], o[2] = p[1], o[3] = p[2];
                }
            }
            if (!out(row_.data(), row_.size())) return false;
        }
        return true;
    }

private:
    unsigned char alpha_at(const unsigned char* row, uint32_t x) const {
        const std::size_t at = std::size_t(x) * layout_.channels + (layout_.channels - 1);
        return layout_.depth == 16 ? static_cast<unsigned char>(reinterpret_cast<const uint16_t*>(row)[at] >> 8)
                                   : row[at];
    }
    StripFormat format_;
    std::string name_;
    std::vector<unsigned char> px_, row_;
};

// ---- XBM, XPM --------------------------------------------------------------------------
// C source of the picture, named after the target file: XBM black and white (dithered, as
// the library does), XPM up to 256 colours with "None" for the transparent ones.
std::string c_name(const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    base = base.substr(0, base.find('.'));
    for (char& c : base)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base = "image" + base;
    return base;
}

class XbmWriter final : public StreamWriter {
public:
    XbmWriter(std::FILE* file, std::string name) : StreamWriter(file), name_(std::move(name)) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        mono_.start(in, 2, 0xFFFFFFFFu, false);
        mono_.build();
        indexes_.resize(in.width);
        const std::string h = "#define " + name_ + "_width " + std::to_string(in.width) + "\n#define " + name_ +
                              "_height " + std::to_string(in.height) + "\nstatic char " + name_ + "_bits[] = {\n";
        return out(h.data(), h.size());
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        static const char kHex[] = "0123456789abcdef";
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            mono_.map(rows + i * rowBytes, indexes_.data());
            text_.clear();
            for (uint32_t x = 0; x < layout_.width; x += 8) {
                unsigned v = 0;
                for (uint32_t b = 0; b < 8 && x + b < layout_.width; ++b)
                    if (mono_.colours()[indexes_[x + b]] == 0) v |= 1u << b;  // 1: black, first pixel lowest
                text_ += first_ ? " 0x" : ", 0x";
                text_ += kHex[v >> 4];
                text_ += kHex[v & 15];
                if (++column_ % 12 == 0) text_ += "\n";
                first_ = false;
            }
            if (!out(text_.data(), text_.size())) return false;
        }
        return true;
    }
    bool finish() override { return out("};\n", 3) && StreamWriter::finish(); }

private:
    std::string name_, text_;
    Palette mono_;
    std::vector<unsigned char> indexes_;
    bool first_ = true;
    uint64_t column_ = 0;
};

class XpmWriter final : public StreamWriter {
public:
    XpmWriter(std::FILE* file, std::string name) : StreamWriter(file), name_(std::move(name)) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        palette_.start(in, 256, 0xFFFFFFFFu, true);
        indexes_.resize(in.width);
        return true;
    }
    bool surveys() const override { return true; }
    void survey(const unsigned char* rows, uint32_t count) override { palette_.survey(rows, count); }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (!headed_ && !header()) return false;
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            palette_.map(rows + i * rowBytes, indexes_.data());
            text_ = "\"";
            for (uint32_t x = 0; x < layout_.width; ++x) text_ += codes_[indexes_[x]];
            text_ += next_ + 1 < layout_.height ? "\",\n" : "\"\n};\n";
            if (!out(text_.data(), text_.size())) return false;
        }
        return true;
    }

private:
    bool header() {
        headed_ = true;
        palette_.build();
        const std::vector<uint32_t>& colours = palette_.colours();
        // Printable characters but the quote and the backslash, one or two a pixel.
        std::string alphabet;
        for (char c = ' '; c <= '~'; ++c)
            if (c != '"' && c != '\\') alphabet += c;
        const bool two = colours.size() > alphabet.size();
        for (std::size_t i = 0; i < colours.size(); ++i)
            codes_.push_back(two ? std::string{alphabet[i / alphabet.size()], alphabet[i % alphabet.size()]}
                                 : std::string(1, alphabet[i]));
        std::string h = "/* XPM */\nstatic char *" + name_ + "[] = {\n/* columns rows colors chars-per-pixel */\n\"" +
                        std::to_string(layout_.width) + " " + std::to_string(layout_.height) + " " +
                        std::to_string(colours.size()) + " " + (two ? "2" : "1") + " \",\n";
        char colour[16];
        for (std::size_t i = 0; i < colours.size(); ++i) {
            std::snprintf(colour, sizeof colour, "#%06X", colours[i]);
            h += "\"" + codes_[i] + " c " + (int(i) == palette_.transparent_index() ? "None" : colour) + "\",\n";
        }
        h += "/* pixels */\n";
        return out(h.data(), h.size());
    }
    std::string name_, text_;
    Palette palette_;
    std::vector<std::string> codes_;
    std::vector<unsigned char> indexes_;
    bool headed_ = false;
    uint32_t next_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_classic_writer(const StripTarget& target, std::FILE* file, int fd) {
    switch (target.format) {
        case StripFormat::Tga:
            return std::make_unique<TgaWriter>(file, target);
        case StripFormat::Pcx:
            return std::make_unique<PcxWriter>(file, false);
        case StripFormat::Dcx:
            return std::make_unique<PcxWriter>(file, true);
        case StripFormat::Xwd:
        case StripFormat::Mtv:
        case StripFormat::Avs:
            return std::make_unique<PackedWriter>(file, target.format, c_name(target.path));
        case StripFormat::Xbm:
            return std::make_unique<XbmWriter>(file, c_name(target.path));
        case StripFormat::Xpm:
            return std::make_unique<XpmWriter>(file, c_name(target.path));
        case StripFormat::Sgi:
            return std::make_unique<SgiWriter>(fd);
        case StripFormat::Ras:
            return std::make_unique<RasWriter>(file);
        case StripFormat::Pgm:
        case StripFormat::Pbm:
        case StripFormat::Pnm:
            return std::make_unique<PnmWriter>(file, target.format);
        default:
            return nullptr;
    }
}

}  // namespace tmgraph::strips
