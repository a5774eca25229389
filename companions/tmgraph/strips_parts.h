#pragma once
// Inside Tmgraph only: the parts of the band-by-band conversion (strips.h) that its readers,
// writers and pipeline share.
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "common/paths.h"
#include "magick_session.h"
#include "tmgraph/strips.h"

namespace tmgraph::strips {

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
    std::vector<unsigned char> exif;  // a TIFF structure, as after JPEG's "Exif\0\0"
    std::string xmp;                  // the XMP packet
    int orientation = 0;              // a JPEG's or PNG's EXIF orientation (1..8), 0: none
    double xres = 0, yres = 0;
    int unit = 0;  // 1 inch, 2 centimetre, 0 none
};

// Raw rows kept in an unlinked file of the work folder: for what needs the whole picture
// (an interlaced PNG read or written), without holding it in memory.
class RowFile {
public:
    bool open(std::size_t rowBytes, uint32_t rows, std::string* error) {
        row_ = rowBytes;
        std::string path = tram::paths::join(detail::temporary_folder(), "tramorine-rows-XXXXXX");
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
        *error =
            std::string("no room for the picture's rows in the work folder: ") + std::strerror(errno ? errno : ENOSPC);
        return false;
    }
    bool get(uint32_t y, unsigned char* row, std::string* error) { return get(y, 0, row_, row, error); }
    // length bytes of row y from byte from.
    bool get(uint32_t y, std::size_t from, std::size_t length, unsigned char* out, std::string* error) {
        if (transfer(false, y, out, from, length)) return true;
        *error = std::string("cannot read back the picture's rows: ") + std::strerror(errno ? errno : EIO);
        return false;
    }

private:
    bool transfer(bool write, uint32_t y, unsigned char* row, std::size_t from = 0, std::size_t length = 0) {
        if (length == 0) length = row_;
        std::size_t done = 0;
        const off_t at = off_t(row_) * off_t(y) + off_t(from);
        while (done < length) {
            errno = 0;
            const ssize_t n = write ? ::pwrite(fd_, row + done, length - done, at + off_t(done))
                                    : ::pread(fd_, row + done, length - done, at + off_t(done));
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

// Each writer takes rows in the source's layout and turns them into its own.
class Writer {
public:
    virtual ~Writer() = default;
    virtual bool begin(const Layout& in, const Meta& meta) = 0;
    virtual bool write(const unsigned char* rows, uint32_t count) = 0;
    virtual bool finish() = 0;
    // A palette writer reads every band once before begin's rows come (survey), to choose
    // its colours.
    virtual bool surveys() const { return false; }
    virtual void survey(const unsigned char*, uint32_t) {}
    std::string error;
    // What of the source's Meta went into the file: the rest is reported dropped.
    bool keptExif = false, keptXmp = false, keptIcc = false;
};

// 8-bit samples of a row, channels kept or cut to `channels` (alpha dropped, grey spread).
void to_8bit(const Layout& in, const unsigned char* row, int channels, unsigned char* out);
// Rec. 709 luma of 8-bit RGB, as the library computes grey.
inline unsigned char luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<unsigned char>((r * 13933u + g * 46871u + b * 4732u + 32768u) >> 16);
}
// Writes size bytes at offset at of fd (a place of its own in the file, for formats whose
// rows go bottom-up or plane by plane).
bool put_at(int fd, off_t at, const unsigned char* data, std::size_t size, std::string* error);

// The colours of a palette target: a first pass over every band counts them (exactly up
// to the palette's size, else in a 15-bit histogram cut by median), then rows are mapped,
// dithered (Floyd-Steinberg) when the colours are not the picture's own.
class Palette {
public:
    // colours: 2..256 (2: black and white from grey); transparent: 0xRRGGBB or all ones;
    // alpha below half is transparent too when the layout has alpha. clearAllowed false:
    // the target has no transparency, every pixel gets a colour.
    void start(const Layout& in, int colours, uint32_t transparent, bool clearAllowed = true);
    void survey(const unsigned char* rows, uint32_t count);
    void build();
    // Palette indexes for one row (rows in order, from the first).
    void map(const unsigned char* row, unsigned char* indexes);
    const std::vector<uint32_t>& colours() const { return colours_; }  // 0xRRGGBB
    int transparent_index() const { return transparentIndex_; }        // -1: none
    bool reduced() const { return !exact_; }

private:
    void rgba(const unsigned char* row, unsigned char* out) const;
    bool clear(const unsigned char* px) const;
    int nearest(int r, int g, int b);
    Layout in_;
    int wanted_ = 256;
    bool mono_ = false, exact_ = true, alpha_ = false, sawClear_ = false;
    uint32_t transparent_ = 0xFFFFFFFFu;
    int transparentIndex_ = -1;
    std::vector<uint32_t> seen_;  // the distinct colours while they fit, sorted
    std::vector<uint64_t> hist_;  // 32768 bins x (count, r, g, b)
    std::vector<uint32_t> colours_;
    std::vector<int16_t> cache_;     // 15-bit colour to index
    std::vector<unsigned char> px_;  // one row as RGBA
    std::vector<int> err_, nextErr_;
};

// libjpeg's errors end in a jump back to the call; its first warning is kept.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    std::string* warning;
};
[[noreturn]] void jpeg_fail(j_common_ptr c);
void jpeg_note(j_common_ptr c, int level);

// libpng's error and warning texts go to these strings.
struct PngMessages {
    std::string* error;
    std::string* warning;
};
[[noreturn]] void png_fail(png_structp p, png_const_charp message);
void png_note(png_structp p, png_const_charp message);
bool little_endian();

// Opens with error handlers of its own, the text going to *error: the library's TIFF
// coder keeps the process-wide ones. fd >= 0: on that descriptor, which stays open.
TIFF* tiff_open(const std::string& path, const char* mode, int fd, std::string* error);

// JPEG, PNG or TIFF by the file's first bytes; None for anything else.
StripFormat format_of(const std::string& path);
// The reader for the file (nullptr: not one of the three); see its error and unsupported.
// headerOnly: the size and layout, no decoding begun (enough to choose the path).
std::unique_ptr<Reader> open_reader(const std::string& path, bool headerOnly = false);
// The source's EXIF (without the tags that describe its own pixel layout) and XMP packet,
// read by exiv2 from the file's header; nothing when it has none or exiv2 cannot read it.
// turned: the rows were turned upright, the EXIF orientation becomes 1.
void read_metadata(const std::string& path, Meta& meta, bool turned = false);
// A source's EXIF (meta.exif, little-endian as read_metadata encodes it) laid out for a
// little-endian TIFF file at offset base: its Exif and GPS directories (maker notes left out:
// their offsets cannot move) with offsets from the start of that file, and the text tags of
// its main directory, for the file's own. false: nothing of it can be placed.
struct TiffExif {
    std::vector<unsigned char> block;
    uint32_t exif = 0, gps = 0;  // file offsets of the directories, 0: none
    std::vector<std::pair<uint16_t, std::string>> texts;
};
bool tiff_exif(const std::vector<unsigned char>& exif, uint32_t base, TiffExif& out);
// The rows of reader turned upright by a JPEG's EXIF orientation (2..8): a mirror row by
// row; the others through a copy of the rows in the work folder, read back bottom-up or,
// for a quarter turn, a band of columns at a time.
std::unique_ptr<Reader> turned(std::unique_ptr<Reader> reader, int orientation);
// The writer of target.format, on file (PNG, JPEG, PPM) or fd (TIFF, BMP).
std::unique_ptr<Writer> make_writer(const StripTarget& target, std::FILE* file, int fd);
// Every row of reader, a band at a time, into writer: its survey when first, else its
// rows; progress runs from low to high. On failure the error names source or target.
bool pump_rows(Reader& reader, Writer& writer, bool first, const std::string& source, const std::string& target,
               int low, int high, const std::function<void(int)>& progress);
}  // namespace tmgraph::strips
namespace tmgraph {
// A FITS target through CFITSIO (strips_fits.cpp); what it could not hold goes to dropped.
StripResult ConvertFitsByStrips(const std::string& source, const StripTarget& target,
                                const std::function<void(int)>& progress, std::vector<std::string>* dropped);
}  // namespace tmgraph
namespace tmgraph::strips {
// One picture of a TIFF of several: its directory written into tiff, which stays open
// (BigTIFF when big; the EXIF placed only in a classic file).
std::unique_ptr<Writer> make_tiff_page_writer(const StripTarget& target, TIFF* tiff, int fd, bool big);
// TGA, PCX, DCX, SGI, Sun raster, the PNM family, XWD, MTV, AVS, XBM and XPM
// (strips_classic.cpp); nullptr for others.
std::unique_ptr<Writer> make_classic_writer(const StripTarget& target, std::FILE* file, int fd);
std::unique_ptr<Writer> make_gif_writer(const StripTarget& target, std::FILE* file);
// MIFF, uncompressed (strips_miff.cpp).
std::unique_ptr<Writer> make_miff_writer(std::FILE* file);
// The frames of an animated GIF: the first writes the file's header (its screen the first
// frame's size, the loop count unless it is 1), each its delay and colour table; end_gif
// writes the trailer after the last.
struct GifFrames {
    int delay = 100;     // 1/100 s
    int iterations = 0;  // 0: endless
    int count = 0;       // frames written
};
std::unique_ptr<Writer> make_gif_frame_writer(const StripTarget& target, std::FILE* file, GifFrames* frames);
bool end_gif(std::FILE* file);
// Whether the writer of format seeks in its file (takes the descriptor, not a stream).
inline bool writes_by_descriptor(StripFormat f) {
    return f == StripFormat::Tiff || f == StripFormat::Bmp || f == StripFormat::Sgi;
}

}  // namespace tmgraph::strips
