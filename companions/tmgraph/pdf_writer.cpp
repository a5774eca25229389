#include "pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "common/checked_write.h"

extern "C" {
#include <jpeglib.h>
}

namespace tmgraph::pdf {
namespace {

// A number as PDF writes it: no exponent, at most four decimals, no trailing zeros.
std::string num(double v) {
    if (std::fabs(v) < 0.00005) return "0";
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Bytes to the descriptor through a buffer, counted for the cross-reference table.
class Sink {
public:
    explicit Sink(int fd) : fd_(fd) { buffer_.reserve(kSize); }
    void put(const char* data, std::size_t n) {
        if (error_) return;
        offset_ += n;
        if (buffer_.size() + n > kSize) flush();
        if (n >= kSize) {
            if (!tram::write_all(fd_, data, n)) error_ = errno ? errno : EIO;
            return;
        }
        buffer_.append(data, n);
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void flush() {
        if (error_ || buffer_.empty()) return;
        if (!tram::write_all(fd_, buffer_.data(), buffer_.size())) error_ = errno ? errno : EIO;
        buffer_.clear();
    }
    std::uint64_t offset() const { return offset_; }
    int error() const { return error_; }

private:
    static constexpr std::size_t kSize = 1 << 20;
    int fd_;
    std::string buffer_;
    std::uint64_t offset_ = 0;
    int error_ = 0;
};

class Objects {
public:
    explicit Objects(Sink& sink) : sink_(sink) {}
    int reserve() {
        offsets_.push_back(0);
        return int(offsets_.size());
    }
    void begin(int id) {
        offsets_[std::size_t(id) - 1] = sink_.offset();
        sink_.put(std::to_string(id) + " 0 obj\n");
    }
    void end() { sink_.put("endobj\n"); }
    void whole(int id, const std::string& body) {
        begin(id);
        sink_.put(body + "\n");
        end();
    }
    void xref(int catalog, int info) {
        sink_.flush();
        const std::uint64_t at = sink_.offset();
        std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (std::uint64_t o : offsets_) {
            char line[24];
            std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(o));
            table += line;
        }
        table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(catalog) +
                 " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        sink_.put(table);
    }

private:
    Sink& sink_;
    std::vector<std::uint64_t> offsets_;
};

// LZW as PDF's LZWDecode reads it: codes of 9 to 12 bits, most significant bit first, the
// code width growing one code early (EarlyChange 1), a clear code when the table is full.
class LzwEncoder {
public:
    explicit LzwEncoder(Sink& sink) : sink_(sink) { emit(kClear); }
    void put(const unsigned char* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned c = data[i];
            if (prefix_ < 0) {
                prefix_ = int(c);
                continue;
            }
            const uint32_t key = uint32_t(prefix_) << 8 | c;
            if (const auto it = table_.find(key); it != table_.end()) {
                prefix_ = it->second;
                continue;
            }
            emit(unsigned(prefix_));
            table_.emplace(key, next_++);
            if (next_ == (1u << width_) && width_ < 12) ++width_;
            if (next_ == 4094) {
                emit(kClear);
                table_.clear();
                next_ = 258, width_ = 9;
            }
            prefix_ = int(c);
        }
    }
    void finish() {
        if (prefix_ >= 0) {
            emit(unsigned(prefix_));
            // The decoder adds an entry for this code too, and may widen before the end code.
            if (++next_ == (1u << width_) && width_ < 12) ++width_;
        }
        emit(kEnd);
        if (bitCount_ > 0) out_.push_back(static_cast<char>(bits_ << (8 - bitCount_)));
        sink_.put(out_);
        out_.clear();
    }

private:
    static constexpr unsigned kClear = 256, kEnd = 257;
    void emit(unsigned code) {
        bits_ = (bits_ << width_) | code;
        bitCount_ += width_;
        while (bitCount_ >= 8) {
            bitCount_ -= 8;
            out_.push_back(static_cast<char>((bits_ >> bitCount_) & 0xFF));
        }
        bits_ &= (1u << bitCount_) - 1;
        if (out_.size() >= (1 << 16)) {
            sink_.put(out_);
            out_.clear();
        }
    }
    Sink& sink_;
    std::unordered_map<uint32_t, unsigned> table_;
    unsigned next_ = 258, width_ = 9;
    int prefix_ = -1;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::string out_;
};

// RunLengthDecode's coding of one row: runs of a repeated byte, literal stretches between.
void run_length(const std::string& in, std::string* out) {
    out->clear();
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && run < 128 && in[i + run] == in[i]) ++run;
        if (run >= 2) {
            out->push_back(static_cast<char>(257 - run));
            out->push_back(in[i]);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < in.size() && literal < 128 &&
               !(i + literal + 1 < in.size() && in[i + literal] == in[i + literal + 1]))
            ++literal;
        out->push_back(static_cast<char>(literal - 1));
        out->append(in, i, literal);
        i += literal;
    }
}

// A stream's data, row by row: compressed with Flate or LZW (PNG "up" prediction on each
// row when predict), run-length coded, or stored.
class StreamBody {
public:
    StreamBody(Sink& sink, Filter filter, bool predict = true)
        : sink_(sink), filter_(filter), predict_(predict && predicted(filter)) {
        if (filter_ == Filter::Flate && deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) failed_ = true;
        if (filter_ == Filter::Lzw) lzw_ = std::make_unique<LzwEncoder>(sink);
    }
    ~StreamBody() {
        if (filter_ == Filter::Flate) deflateEnd(&z_);
    }
    StreamBody(const StreamBody&) = delete;
    StreamBody& operator=(const StreamBody&) = delete;

    static bool predicted(Filter f) { return f == Filter::Flate || f == Filter::Lzw; }

    void row(const std::string& bytes) {
        const std::string* data = &bytes;
        if (predict_) {
            if (previous_.size() != bytes.size()) previous_.assign(bytes.size(), '\0');
            line_.resize(bytes.size() + 1);
            line_[0] = 2;  // up
            for (std::size_t i = 0; i < bytes.size(); ++i)
                line_[i + 1] =
                    static_cast<char>(static_cast<unsigned char>(bytes[i]) - static_cast<unsigned char>(previous_[i]));
            previous_ = bytes;
            data = &line_;
        }
        switch (filter_) {
            case Filter::Flate:
                deflate_some(data->data(), data->size(), Z_NO_FLUSH);
                break;
            case Filter::Lzw:
                lzw_->put(reinterpret_cast<const unsigned char*>(data->data()), data->size());
                break;
            case Filter::RunLength:
                run_length(*data, &line_);
                sink_.put(line_);
                break;
            case Filter::None:
                sink_.put(*data);
                break;
        }
    }
    bool finish() {
        if (filter_ == Filter::Flate) deflate_some(nullptr, 0, Z_FINISH);
        if (filter_ == Filter::Lzw) lzw_->finish();
        if (filter_ == Filter::RunLength) sink_.put("\x80", 1);
        return !failed_;
    }

private:
    void deflate_some(const char* data, std::size_t n, int flush) {
        if (failed_) return;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(n);
        unsigned char out[1 << 16];
        int status = Z_OK;
        do {
            z_.next_out = out;
            z_.avail_out = sizeof out;
            status = deflate(&z_, flush);
            if (status == Z_STREAM_ERROR) {
                failed_ = true;
                return;
            }
            sink_.put(reinterpret_cast<const char*>(out), sizeof out - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    Sink& sink_;
    Filter filter_;
    bool predict_;
    bool failed_ = false;
    z_stream z_{};
    std::unique_ptr<LzwEncoder> lzw_;
    std::string previous_, line_;
};

// Rows encoded as a baseline JPEG into the sink (libjpeg). Each call into the library has
// its own setjmp in a frame that holds nothing to destroy.
class DctBody {
public:
    DctBody(Sink& sink, std::size_t columns, std::size_t rows, bool grey, int quality, int samplingX, int samplingY)
        : sink_(sink) {
        dest_.init_destination = &DctBody::init_destination;
        dest_.empty_output_buffer = &DctBody::empty_output_buffer;
        dest_.term_destination = &DctBody::term_destination;
        ok_ = start(columns, rows, grey, quality, samplingX, samplingY);
    }
    ~DctBody() {
        if (created_) jpeg_destroy_compress(&c_);
    }
    DctBody(const DctBody&) = delete;
    DctBody& operator=(const DctBody&) = delete;

    bool row(const std::string& bytes) {
        if (!ok_) return false;
        if (bytes.size() != row_bytes_) {
            why_ = "a row of the wrong size";
            return ok_ = false;
        }
        if (setjmp(err_.jump)) return ok_ = false;
        JSAMPROW line = reinterpret_cast<JSAMPROW>(const_cast<char*>(bytes.data()));
        jpeg_write_scanlines(&c_, &line, 1);
        return true;
    }
    bool finish() {
        if (!ok_) return false;
        if (setjmp(err_.jump)) return ok_ = false;
        jpeg_finish_compress(&c_);
        return true;
    }
    std::string why() const {
        if (!why_.empty()) return why_;
        return std::string("the JPEG encoder (libjpeg) failed") + (err_.text[0] ? ": " : "") + err_.text;
    }

private:
    struct Error {
        jpeg_error_mgr mgr;
        std::jmp_buf jump;
        char text[JMSG_LENGTH_MAX];
    };
    struct Destination : jpeg_destination_mgr {
        DctBody* owner = nullptr;
        JOCTET buffer[1 << 16];
    };
    static void fail(j_common_ptr c) {
        auto* e = reinterpret_cast<Error*>(c->err);
        (*c->err->format_message)(c, e->text);
        std::longjmp(e->jump, 1);
    }
    static void note(j_common_ptr, int) {}
    static void init_destination(j_compress_ptr c) {
        auto* d = static_cast<Destination*>(c->dest);
        d->next_output_byte = d->buffer;
        d->free_in_buffer = sizeof d->buffer;
    }
    static boolean empty_output_buffer(j_compress_ptr c) {
        auto* d = static_cast<Destination*>(c->dest);
        d->owner->sink_.put(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer);
        init_destination(c);
        return TRUE;
    }
    static void term_destination(j_compress_ptr c) {
        auto* d = static_cast<Destination*>(c->dest);
        d->owner->sink_.put(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer - d->free_in_buffer);
    }

    bool start(std::size_t columns, std::size_t rows, bool grey, int quality, int samplingX, int samplingY) {
        if (columns == 0 || rows == 0 || columns > JPEG_MAX_DIMENSION || rows > JPEG_MAX_DIMENSION) {
            why_ = "the picture is too large for JPEG data";
            return false;
        }
        c_.image_width = JDIMENSION(columns);
        c_.image_height = JDIMENSION(rows);
        c_.input_components = grey ? 1 : 3;
        c_.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        quality_ = std::clamp(quality, 1, 100);
        // The source's sampling, or as the imaging library's JPEG writer: full chroma at 90
        // and above, else 4:2:0.
        const auto valid = [](int f) { return f == 1 || f == 2; };
        const bool given = valid(samplingX) && valid(samplingY);
        samplingX_ = given ? samplingX : quality_ >= 90 ? 1 : 2;
        samplingY_ = given ? samplingY : quality_ >= 90 ? 1 : 2;
        // Optimised Huffman tables hold the whole picture's coefficients: only for
        // pictures of everyday size.
        optimise_ = columns * rows <= (std::size_t(1) << 26);
        row_bytes_ = columns * (grey ? 1 : 3);
        return begin();
    }
    // Everything it uses is in members: nothing in this frame for a longjmp to clobber.
    bool begin() {
        c_.err = jpeg_std_error(&err_.mgr);
        err_.mgr.error_exit = &DctBody::fail;
        err_.mgr.emit_message = &DctBody::note;
        if (setjmp(err_.jump)) return false;
        const JDIMENSION width = c_.image_width, height = c_.image_height;
        const int components = c_.input_components;
        const J_COLOR_SPACE space = c_.in_color_space;
        jpeg_create_compress(&c_);
        created_ = true;
        dest_.owner = this;
        c_.dest = &dest_;
        c_.image_width = width, c_.image_height = height;
        c_.input_components = components, c_.in_color_space = space;
        jpeg_set_defaults(&c_);
        jpeg_set_quality(&c_, quality_, TRUE);
        c_.comp_info[0].h_samp_factor = samplingX_;
        c_.comp_info[0].v_samp_factor = samplingY_;
        c_.optimize_coding = optimise_ ? TRUE : FALSE;
        jpeg_start_compress(&c_, TRUE);
        return true;
    }

    Sink& sink_;
    jpeg_compress_struct c_{};
    Error err_{};
    Destination dest_{};
    bool created_ = false, ok_ = false, optimise_ = false;
    int quality_ = 92, samplingX_ = 1, samplingY_ = 1;
    std::size_t row_bytes_ = 0;
    std::string why_;
};

std::string hex_utf16(const std::string& utf8) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool valid = extra >= 0 && i + std::size_t(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
            if ((b >> 6) != 2) valid = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!valid || cp > 0x10FFFF) {
            cp = 0xFFFD;
            i += 1;
        } else {
            i += std::size_t(extra) + 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(char16_t(0xD800 + (cp >> 10)));
            units.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(char16_t(cp));
        }
    }
    std::string hex = "<FEFF";
    for (char16_t u : units) {
        char four[8];
        std::snprintf(four, sizeof four, "%04X", unsigned(u));
        hex += four;
    }
    return hex + ">";
}

std::string date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "(D:%Y%m%d%H%M%SZ)", &utc);
    return text;
}

const char* colour_space(Colours c) {
    switch (c) {
        case Colours::Grey:
            return "/DeviceGray";
        case Colours::Cmyk:
            return "/DeviceCMYK";
        case Colours::Rgb:
            break;
    }
    return "/DeviceRGB";
}

int channels(Colours c) { return c == Colours::Grey ? 1 : c == Colours::Cmyk ? 4 : 3; }

// Whether an ICC profile describes colours of this kind (its data colour space field).
bool profile_fits(const std::string& icc, Colours c) {
    if (icc.size() < 132) return false;
    const std::string space = icc.substr(16, 4);
    return space == (c == Colours::Grey ? "GRAY" : c == Colours::Cmyk ? "CMYK" : "RGB ");
}

// How the picture's unit square reaches the page: the seen box with the orientation's
// turn, then undone by the page's /Rotate where the page turns.
struct Matrix {
    double a, b, c, d, e, f;
};

int page_rotation(int orientation) {
    return orientation == 3 ? 180 : orientation == 6 ? 90 : orientation == 8 ? 270 : 0;
}

Matrix placement(const Page& p) {
    // Seen from the stored picture's (u, v) (u to the right, v up from its last row): the
    // seen (s, t) for each EXIF orientation.
    struct Turn {
        double su, sv, s0, tu, tv, t0;
    };
    static constexpr Turn kTurns[9] = {
        {1, 0, 0, 0, 1, 0},   {1, 0, 0, 0, 1, 0},  {-1, 0, 1, 0, 1, 0}, {-1, 0, 1, 0, -1, 1}, {1, 0, 0, 0, -1, 1},
        {0, -1, 1, -1, 0, 1}, {0, 1, 0, -1, 0, 1}, {0, 1, 0, 1, 0, 0},  {0, -1, 1, 1, 0, 0},
    };
    const Turn& t = kTurns[p.orientation >= 1 && p.orientation <= 8 ? p.orientation : 1];
    const auto seen = [&](double u, double v, double* x, double* y) {
        *x = p.x + p.w * (t.su * u + t.sv * v + t.s0);
        *y = p.y + p.h * (t.tu * u + t.tv * v + t.t0);
    };
    const int rotate = page_rotation(p.orientation);
    const auto unturned = [&](double u, double v, double* x, double* y) {
        double dx, dy;
        seen(u, v, &dx, &dy);
        switch (rotate) {
            case 90:  // the page box is height x width; seen (dx, dy) = (uy, W - ux)
                *x = p.height - dy, *y = dx;
                break;
            case 180:
                *x = p.width - dx, *y = p.height - dy;
                break;
            case 270:
                *x = dy, *y = p.width - dx;
                break;
            default:
                *x = dx, *y = dy;
        }
    };
    Matrix m{};
    double x1, y1, x2, y2;
    unturned(0, 0, &m.e, &m.f);
    unturned(1, 0, &x1, &y1);
    unturned(0, 1, &x2, &y2);
    m.a = x1 - m.e, m.b = y1 - m.f, m.c = x2 - m.e, m.d = y2 - m.f;
    return m;
}

std::string failure(const Sink& sink, const std::string& why) {
    if (sink.error() != 0) return tram::write_failure_text(sink.error());
    return why;
}

// Copies the first length bytes of path into the sink.
std::string copy_jpeg(Sink& sink, const JpegData& jpeg) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(jpeg.path.c_str(), "rb"), &std::fclose);
    if (!f) return jpeg.path + ": " + std::strerror(errno);
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t left = jpeg.dataLength; left > 0;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, buffer.size()));
        if (std::fread(buffer.data(), 1, want, f.get()) != want) return jpeg.path + ": the file became shorter";
        sink.put(buffer.data(), want);
        left -= want;
    }
    return "";
}

}  // namespace

std::string Place(const Layout& l, double w, double h, Page* page) {
    if (l.box || ((l.pageW <= 0 || l.pageH <= 0) && l.offsetX == 0 && l.offsetY == 0)) {
        page->width = w, page->height = h, page->x = 0, page->y = 0, page->w = w, page->h = h;
        return "";
    }
    if (l.pageW <= 0 || l.pageH <= 0) {
        page->width = w + l.offsetX, page->height = h + l.offsetY;
        page->x = l.offsetX, page->y = l.offsetY, page->w = w, page->h = h;
        return "";
    }
    const bool turn = (w > h) != (l.pageW > l.pageH) && w != h;
    const double pageW = turn ? l.pageH : l.pageW, pageH = turn ? l.pageW : l.pageH;
    page->width = pageW, page->height = pageH;
    if (l.centre) {
        const double fit = std::min({1.0, pageW / w, pageH / h});
        page->w = w * fit, page->h = h * fit;
        page->x = std::round((pageW - page->w) / 2), page->y = std::round((pageH - page->h) / 2);
        return "";
    }
    if (l.offsetX < 0 || l.offsetY < 0 || l.offsetX + w > pageW + 0.5 || l.offsetY + h > pageH + 0.5) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the picture (%.0fx%.0f points) at %+.0f%+.0f does not fit on the page of %.0fx%.0f points", w, h,
                      l.offsetX, l.offsetY, pageW, pageH);
        return why;
    }
    page->x = l.offsetX, page->y = l.offsetY, page->w = w, page->h = h;
    return "";
}

struct Writer::State {
    explicit State(int fd) : sink(fd), objects(sink) {}
    Sink sink;
    Objects objects;
    std::string title;
    Filter filter = Filter::Flate;
    int catalog = 0, pages = 0, info = 0;
    std::vector<int> kids;
};

Writer::Writer(int fd, const std::string& title, Filter filter) : state_(std::make_unique<State>(fd)) {
    state_->title = title;
    state_->filter = filter;
    state_->sink.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    state_->catalog = state_->objects.reserve();
    state_->pages = state_->objects.reserve();
    state_->info = state_->objects.reserve();
}

Writer::~Writer() = default;

std::string Writer::add(const Page& p) {
    Sink& sink = state_->sink;
    Objects& objects = state_->objects;
    const Filter filter = state_->filter;
    const int pages = state_->pages;
    std::vector<int>& kids = state_->kids;
    const int page = objects.reserve(), content = objects.reserve(), image = objects.reserve();
    kids.push_back(page);
    const int rotate = page_rotation(p.orientation);
    const bool across = rotate == 90 || rotate == 270;
    const double boxW = across ? p.height : p.width, boxH = across ? p.width : p.height;
    objects.whole(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " + num(boxW) + " " +
                            num(boxH) + "]" + (rotate ? " /Rotate " + std::to_string(rotate) : "") +
                            " /Resources << /XObject << /Im0 " + std::to_string(image) +
                            " 0 R >> /ProcSet [/PDF /ImageB /ImageC] >> /Contents " + std::to_string(content) +
                            " 0 R >>");
    const Matrix m = placement(p);
    const std::string draw = "q\n" + num(m.a) + " " + num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.e) +
                             " " + num(m.f) + " cm\n/Im0 Do\nQ\n";
    objects.whole(content, "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream");

    const std::string size = " /Width " + std::to_string(p.columns) + " /Height " + std::to_string(p.rows);
    const Colours pictureColours = p.jpeg ? (p.jpeg->components == 1   ? Colours::Grey
                                             : p.jpeg->components == 4 ? Colours::Cmyk
                                                                       : Colours::Rgb)
                                          : p.raster.colours;
    // The picture's colour profile, as the imaging library's writer kept it too.
    std::string space = colour_space(pictureColours);
    if (profile_fits(p.icc, pictureColours)) {
        const int profile = objects.reserve(), profileLength = objects.reserve();
        objects.begin(profile);
        sink.put("<< /N " + std::to_string(channels(pictureColours)) + " /Alternate " + space +
                 " /Filter /FlateDecode /Length " + std::to_string(profileLength) + " 0 R >>\nstream\n");
        const std::uint64_t start = sink.offset();
        StreamBody body(sink, Filter::Flate, false);
        body.row(p.icc);
        if (!body.finish()) return "the compressor failed";
        const std::uint64_t length = sink.offset() - start;
        sink.put("\nendstream\n");
        objects.end();
        objects.whole(profileLength, std::to_string(length));
        space = "[/ICCBased " + std::to_string(profile) + " 0 R]";
    }
    if (p.jpeg) {
        const JpegData& j = *p.jpeg;
        const Colours c = pictureColours;
        objects.begin(image);
        sink.put("<< /Type /XObject /Subtype /Image" + size + " /ColorSpace " + space + " /BitsPerComponent 8" +
                 (c == Colours::Cmyk && j.inverted ? " /Decode [1 0 1 0 1 0 1 0]" : "") +
                 " /Filter /DCTDecode /Length " + std::to_string(j.dataLength) + " >>\nstream\n");
        if (std::string why = copy_jpeg(sink, j); !why.empty()) return why;
        sink.put("\nendstream\n");
        objects.end();
        return failure(sink, "");
    }
    const Raster& r = p.raster;
    const int mask = r.alpha ? objects.reserve() : 0;
    const int length = objects.reserve(), maskLength = r.alpha ? objects.reserve() : 0;
    const auto dictionary = [&](Colours c, const std::string& cs, int bits, int lengthId) {
        std::string d = "<< /Type /XObject /Subtype /Image" + size + " /ColorSpace " + cs + " /BitsPerComponent " +
                        std::to_string(bits);
        if (filter != Filter::None)
            d += filter == Filter::Flate ? " /Filter /FlateDecode"
                 : filter == Filter::Lzw ? " /Filter /LZWDecode"
                                         : " /Filter /RunLengthDecode";
        if (StreamBody::predicted(filter))
            d += " /DecodeParms << /Predictor 15 /Colors " + std::to_string(channels(c)) + " /BitsPerComponent " +
                 std::to_string(bits) + " /Columns " + std::to_string(p.columns) + " >>";
        return d + " /Length " + std::to_string(lengthId) + " 0 R";
    };
    // The colour rows, then the alpha rows: each source row is asked for twice when
    // there is alpha, so that neither plane is held whole.
    std::string colour, alpha, why;
    std::uint64_t start = 0, colourLength = 0, alphaLength = 0;
    const bool dct = r.dctQuality > 0 && r.bits == 8 && r.colours != Colours::Cmyk;
    objects.begin(image);
    sink.put((dct ? "<< /Type /XObject /Subtype /Image" + size + " /ColorSpace " + space +
                        " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(length) + " 0 R"
                  : dictionary(r.colours, space, r.bits, length)) +
             (r.alpha ? " /SMask " + std::to_string(mask) + " 0 R" : "") + " >>\nstream\n");
    start = sink.offset();
    if (dct) {
        DctBody body(sink, p.columns, p.rows, r.colours == Colours::Grey, r.dctQuality, r.dctSamplingX, r.dctSamplingY);
        for (std::size_t y = 0; y < p.rows; ++y) {
            if (!r.row(y, &colour, nullptr, &why)) return why;
            if (!body.row(colour)) return body.why();
            if (sink.error()) return failure(sink, "");
        }
        if (!body.finish()) return body.why();
    } else {
        StreamBody body(sink, filter);
        for (std::size_t y = 0; y < p.rows; ++y) {
            if (!r.row(y, &colour, nullptr, &why)) return why;
            body.row(colour);
            if (sink.error()) return failure(sink, "");
        }
        if (!body.finish()) return "the compressor failed";
    }
    colourLength = sink.offset() - start;
    sink.put("\nendstream\n");
    objects.end();
    if (r.alpha) {
        const int alphaBits = r.bits == 16 ? 16 : 8;
        objects.begin(mask);
        sink.put(dictionary(Colours::Grey, "/DeviceGray", alphaBits, maskLength) + " >>\nstream\n");
        start = sink.offset();
        StreamBody body(sink, filter);
        for (std::size_t y = 0; y < p.rows; ++y) {
            if (!r.row(y, nullptr, &alpha, &why)) return why;
            body.row(alpha);
            if (sink.error()) return failure(sink, "");
        }
        if (!body.finish()) return "the compressor failed";
        alphaLength = sink.offset() - start;
        sink.put("\nendstream\n");
        objects.end();
        objects.whole(maskLength, std::to_string(alphaLength));
    }
    objects.whole(length, std::to_string(colourLength));
    if (sink.error()) return failure(sink, "");
    return "";
}

std::string Writer::finish() {
    Sink& sink = state_->sink;
    Objects& objects = state_->objects;
    const std::vector<int>& kids = state_->kids;
    const int pages = state_->pages, catalog = state_->catalog, info = state_->info;
    const std::string& title = state_->title;
    std::string kidList;
    for (int k : kids) kidList += (kidList.empty() ? "" : " ") + std::to_string(k) + " 0 R";
    objects.whole(pages, "<< /Type /Pages /Kids [" + kidList + "] /Count " + std::to_string(kids.size()) + " >>");
    objects.whole(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    const std::string date = date_now();
    objects.whole(info, "<< " + (title.empty() ? std::string() : "/Title " + hex_utf16(title) + " ") +
                            "/Creator (Tramorine) /Producer (Tramorine) /CreationDate " + date + " /ModDate " + date +
                            " >>");
    objects.xref(catalog, info);
    sink.flush();
    return failure(sink, "");
}

std::string Write(int fd, const Document& doc) {
    Writer writer(fd, doc.title, doc.filter);
    for (const Page& p : doc.pages)
        if (std::string why = writer.add(p); !why.empty()) return why;
    return writer.finish();
}

}  // namespace tmgraph::pdf
