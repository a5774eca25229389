#pragma once
// What every codec of the bitmap library shares: the decoded picture, a bounds-checked
// reader over the file's bytes, the options string, and the codec record of the type table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tmgraphb/tmgraphb.h"

namespace tmgraphb {

using Bytes = std::vector<uint8_t>;

// Largest picture a reader accepts (pixels), so a forged size field cannot ask for gigabytes.
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;
inline constexpr int kMaxSide = 32768;

inline int row_bytes(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

// A picture in the library's own layout (bottom-up rows, padded to 4 bytes, BGR for 24).
struct Picture {
    int w = 0, h = 0, bpp = 0;
    std::vector<GbmRgb> palette;  // 1 << bpp entries for bpp <= 8
    Bytes data;

    int stride() const { return row_bytes(w, bpp); }
    // Row y counted from the top of the picture.
    uint8_t* top_row(int y) { return data.data() + size_t(h - 1 - y) * size_t(stride()); }
    const uint8_t* top_row(int y) const { return data.data() + size_t(h - 1 - y) * size_t(stride()); }
    // Checks the size and allocates zeroed data and palette. false when out of bounds.
    bool allocate(int width, int height, int bits);
};

// Index of pixel x in a row of 1, 4 or 8 bits.
uint8_t get_index(const uint8_t* row, int x, int bpp);
void set_index(uint8_t* row, int x, int bpp, uint8_t v);

// A reader that never reads past the end: a short read sets the failed flag and yields 0.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    explicit Reader(const Bytes& b) : p_(b.data()), n_(b.size()) {}
    bool failed() const { return failed_; }
    size_t pos() const { return pos_; }
    size_t size() const { return n_; }
    size_t left() const { return n_ - pos_; }
    bool seek(size_t at) {
        if (at > n_) return failed_ = true, false;
        pos_ = at;
        return true;
    }
    bool skip(size_t k) { return seek(k > left() ? n_ + 1 : pos_ + k); }
    uint8_t u8() {
        if (pos_ >= n_) return failed_ = true, 0;
        return p_[pos_++];
    }
    uint16_t le16() {
        uint16_t a = u8();
        return uint16_t(a | (u8() << 8));
    }
    uint32_t le32() {
        uint32_t a = le16();
        return a | (uint32_t(le16()) << 16);
    }
    uint16_t be16() {
        uint16_t a = u8();
        return uint16_t((a << 8) | u8());
    }
    uint32_t be32() {
        uint32_t a = be16();
        return (a << 16) | be16();
    }
    // Copies k bytes, or fails without copying.
    bool bytes(uint8_t* out, size_t k);
    const uint8_t* here() const { return p_ + pos_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class Writer {
public:
    void u8(int v) { b_.push_back(uint8_t(v)); }
    void le16(int v) {
        u8(v);
        u8(v >> 8);
    }
    void le32(uint32_t v) {
        le16(int(v & 0xffff));
        le16(int(v >> 16));
    }
    void be16(int v) {
        u8(v >> 8);
        u8(v);
    }
    void be32(uint32_t v) {
        be16(int(v >> 16));
        be16(int(v & 0xffff));
    }
    void bytes(const uint8_t* p, size_t k) { b_.insert(b_.end(), p, p + k); }
    void text(const char* s) {
        while (*s) u8(*s++);
    }
    Bytes& buffer() { return b_; }
    size_t size() const { return b_.size(); }

private:
    Bytes b_;
};

// Options after the comma of a file name, blank separated: "compress=1 width=512 kpl".
class Options {
public:
    explicit Options(const char* text) : text_(text ? text : "") {}
    bool has(const char* word) const;
    // The number after "name="; fallback when absent or not a number.
    long number(const char* name, long fallback) const;

private:
    std::string text_;
};

// A codec: read decodes a whole file, write encodes a picture to bytes. Both return a
// GbmErr. fileName lets a codec find or write a companion file (KIPS palettes).
struct Codec {
    int (*read)(const Bytes& file, const std::string& fileName, const Options& opt, Picture& out);
    int (*write)(const std::string& fileName, const Picture& in, const Options& opt, Bytes& out);
};

// The codecs, one file each.
extern const Codec kBmpCodec;
extern const Codec kIlbmCodec;
extern const Codec kGemCodec;
extern const Codec kKipsCodec;
extern const Codec kIaxCodec;
extern const Codec kVidCodec;

// Records why the current call failed and returns err.
int fail(int err, const std::string& why);

// Picture helpers shared by the commands and the codecs.
GbmRgb pixel_colour(const Picture& pic, int x, int yTop);  // any depth
inline int luma(const GbmRgb& c) { return (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000; }
// Reads a whole file by name through the type table; GbmErr.
int load_picture(const std::string& path, Picture& out);
// Writes a picture by name through the type table to a temporary name, renamed on success.
int save_picture(const std::string& path, const Picture& pic, const char* opt);
// Writes bytes to a path through a temporary name in its folder; GbmErr.
int write_file_atomically(const std::string& path, const Bytes& bytes);
bool read_whole_file(const std::string& path, Bytes& out);

}  // namespace tmgraphb
