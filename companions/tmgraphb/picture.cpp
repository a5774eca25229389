// Picture memory, the bounded reader, options, and whole-file load and save by name.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/temp_target.h"
#include "tmgraphb/codec.h"

namespace tmgraphb {

bool Picture::allocate(int width, int height, int bits) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (int64_t(width) * height > kMaxPixels) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    w = width;
    h = height;
    bpp = bits;
    data.assign(size_t(stride()) * size_t(h), 0);
    palette.assign(bits <= 8 ? size_t(1) << bits : 0, GbmRgb{});
    return true;
}

uint8_t get_index(const uint8_t* row, int x, int bpp) {
    switch (bpp) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        default:
            return row[x];
    }
}

void set_index(uint8_t* row, int x, int bpp, uint8_t v) {
    switch (bpp) {
        case 1: {
            uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = uint8_t((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
            break;
        }
        case 4:
            row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xf0) | (v & 15)) : uint8_t((row[x >> 1] & 0x0f) | (v << 4));
            break;
        default:
            row[x] = v;
    }
}

GbmRgb pixel_colour(const Picture& pic, int x, int yTop) {
    const uint8_t* row = pic.top_row(yTop);
    if (pic.bpp == 24) return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    return pic.palette[get_index(row, x, pic.bpp)];
}

bool Reader::bytes(uint8_t* out, size_t k) {
    if (k > left()) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, p_ + pos_, k);
    pos_ += k;
    return true;
}

bool Options::has(const char* word) const {
    size_t n = std::strlen(word);
    for (size_t at = 0; (at = text_.find(word, at)) != std::string::npos; at += n) {
        bool startOk = at == 0 || text_[at - 1] == ' ' || text_[at - 1] == ',';
        char after = at + n < text_.size() ? text_[at + n] : ' ';
        if (startOk && (after == ' ' || after == ',' || after == '=')) return true;
    }
    return false;
}

long Options::number(const char* name, long fallback) const {
    std::string key = std::string(name) + "=";
    for (size_t at = 0; (at = text_.find(key, at)) != std::string::npos; at += key.size()) {
        if (at != 0 && text_[at - 1] != ' ' && text_[at - 1] != ',') continue;
        const char* start = text_.c_str() + at + key.size();
        char* end = nullptr;
        long v = std::strtol(start, &end, 10);
        if (end == start) return fallback;
        return v;
    }
    return fallback;
}

bool read_whole_file(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int write_file_atomically(const std::string& path, const Bytes& bytes) {
    tram::TempTarget temp(path);
    if (!temp.ok()) return fail(kGbmErrWrite, "cannot create a file beside " + path);
    {
        std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) return fail(kGbmErrWrite, "cannot write " + path);
    }
    if (!temp.commit()) return fail(kGbmErrWrite, "cannot rename the written file to " + path);
    return kGbmOk;
}

int load_picture(const std::string& path, Picture& out) {
    int ft = 0;
    int err = gbm_guess_filetype(path.c_str(), &ft);
    if (err) return err;
    int fd = gbm_io_open(path.c_str(), kGbmOpenRead);
    if (fd < 0) return fail(kGbmErrRead, "cannot open " + path);
    Gbm gbm;
    err = gbm_read_header(path.c_str(), fd, ft, &gbm, "");
    if (!err) {
        out = Picture{};
        if (!out.allocate(gbm.w, gbm.h, gbm.bpp)) err = kGbmErrBadSize;
    }
    GbmRgb palette[256];
    if (!err) err = gbm_read_palette(fd, ft, &gbm, palette);
    if (!err) std::copy(palette, palette + out.palette.size(), out.palette.begin());
    if (!err) err = gbm_read_data(fd, ft, &gbm, out.data.data());
    gbm_io_close(fd);
    return err;
}

int save_picture(const std::string& path, const Picture& pic, const char* opt) {
    int ft = 0;
    int err = gbm_guess_filetype(path.c_str(), &ft);
    if (err) return err;
    tram::TempTarget temp(path);
    if (!temp.ok()) return fail(kGbmErrWrite, "cannot create a file beside " + path);
    int fd = gbm_io_create(temp.path().c_str(), kGbmOpenWrite);
    if (fd < 0) return fail(kGbmErrWrite, "cannot create " + path);
    Gbm gbm{pic.w, pic.h, pic.bpp};
    err = gbm_write(path.c_str(), fd, ft, &gbm, pic.palette.data(), pic.data.data(), opt);
    if (::close(fd) != 0 && !err) err = fail(kGbmErrWrite, "cannot write " + path);
    if (!err && !temp.commit()) err = fail(kGbmErrWrite, "cannot rename the written file to " + path);
    return err;
}

}  // namespace tmgraphb
