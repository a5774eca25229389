// The bitmap library's one table of file types and the GBM-style calls over it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "common/paths.h"
#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

struct FileTypeRow {
    GbmFileType type;
    const Codec* codec;
};

// One row per type: names, extensions, the depths it reads and writes, its codec.
const FileTypeRow kFileTypes[] = {
    {{"Bitmap", "OS/2 / Windows bitmap", "BMP VGA BGA RLE DIB RL4 RL8",
      kGbmFtR1 | kGbmFtR4 | kGbmFtR8 | kGbmFtR24 | kGbmFtW1 | kGbmFtW4 | kGbmFtW8 | kGbmFtW24},
     &kBmpCodec},
    {{"ILBM", "Amiga IFF / ILBM Interleaved bitmap", "IFF LBM ILBM HAM",
      kGbmFtR1 | kGbmFtR4 | kGbmFtR8 | kGbmFtR24 | kGbmFtW1 | kGbmFtW4 | kGbmFtW8 | kGbmFtW24},
     &kIlbmCodec},
    {{"GemRas", "GEM Raster / Ventura", "IMG GEM XIMG",
      kGbmFtR1 | kGbmFtR4 | kGbmFtR8 | kGbmFtW1 | kGbmFtW4 | kGbmFtW8},
     &kGemCodec},
    {{"KIPS", "IBM KIPS", "KPS", kGbmFtR8 | kGbmFtW8}, &kKipsCodec},
    {{"IAX", "IBM Image Access eXecutive", "IAX", kGbmFtR8 | kGbmFtW8}, &kIaxCodec},
    {{"YUV12C", "YUV12C M-Motion Frame Buffer", "VID", kGbmFtR24 | kGbmFtW1 | kGbmFtW4 | kGbmFtW8 | kGbmFtW24},
     &kVidCodec},
};
constexpr int kTypeCount = int(sizeof kFileTypes / sizeof kFileTypes[0]);

// Decoded pictures by open file descriptor, between gbm_read_header and gbm_io_close.
std::map<int, Picture>& decoded() {
    static std::map<int, Picture> m;
    return m;
}

std::string& error_text() {
    static std::string e;
    return e;
}

// The file types list their extensions in capitals.
std::string upper_extension(const char* fn) {
    std::string ext = tram::paths::lower_suffix(fn ? fn : "");
    for (auto& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool lists_extension(const char* list, const std::string& ext) {
    std::string words = list;
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        if (words.compare(at, end - at, ext) == 0) return true;
        at = end + 1;
    }
    return false;
}

bool valid_type(int ft) { return ft >= 0 && ft < kTypeCount; }

constexpr size_t kMaxFileBytes = size_t(1) << 29;

bool read_fd(int fd, Bytes& out) {
    out.clear();
    if (::lseek(fd, 0, SEEK_SET) < 0) return false;
    uint8_t block[65536];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) return false;
        if (got == 0) return true;
        if (out.size() + size_t(got) > kMaxFileBytes) return false;
        out.insert(out.end(), block, block + got);
    }
}

bool write_fd(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

}  // namespace

int fail(int err, const std::string& why) {
    error_text() = why;
    return err;
}

const char* last_error() { return error_text().c_str(); }

int gbm_init() {
    error_text().clear();
    return kGbmOk;
}

int gbm_deinit() {
    decoded().clear();
    return kGbmOk;
}

int gbm_guess_filetype(const char* fn, int* ft) {
    if (!ft) return kGbmErrBadArg;
    std::string ext = upper_extension(fn);
    for (int i = 0; i < kTypeCount && !ext.empty(); ++i) {
        if (lists_extension(kFileTypes[i].type.extensions, ext)) {
            *ft = i;
            return kGbmOk;
        }
    }
    return fail(kGbmErrNotFound, std::string("no bitmap type has the extension of ") + (fn ? fn : ""));
}

int gbm_query_filetype(int ft, GbmFileType* gbmft) {
    if (!valid_type(ft) || !gbmft) return kGbmErrBadArg;
    *gbmft = kFileTypes[ft].type;
    return kGbmOk;
}

int gbm_io_open(const char* fn, int mode) {
    if (!fn) return -1;
    int flags = (mode & 3) == 1 ? O_WRONLY : (mode & 3) == 2 ? O_RDWR : O_RDONLY;
    return ::open(fn, flags | O_CLOEXEC);
}

int gbm_io_create(const char* fn, int mode) {
    if (!fn) return -1;
    int flags = (mode & 3) == 2 ? O_RDWR : O_WRONLY;
    return ::open(fn, flags | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void gbm_io_close(int fd) {
    decoded().erase(fd);
    if (fd >= 0) ::close(fd);
}

int gbm_read_header(const char* fn, int fd, int ft, Gbm* gbm, const char* opt) {
    if (!valid_type(ft) || !gbm || fd < 0) return kGbmErrBadArg;
    decoded().erase(fd);
    Bytes file;
    if (!read_fd(fd, file)) return fail(kGbmErrRead, std::string("cannot read ") + (fn ? fn : ""));
    Picture pic;
    int err = kFileTypes[ft].codec->read(file, fn ? fn : "", Options(opt), pic);
    if (err != kGbmOk) {
        if (error_text().empty()) fail(err, std::string("cannot decode ") + (fn ? fn : ""));
        return err;
    }
    gbm->w = pic.w;
    gbm->h = pic.h;
    gbm->bpp = pic.bpp;
    decoded()[fd] = std::move(pic);
    return kGbmOk;
}

int gbm_read_palette(int fd, int ft, Gbm* gbm, GbmRgb* gbmrgb) {
    auto it = decoded().find(fd);
    if (!valid_type(ft) || !gbm || !gbmrgb || it == decoded().end()) return kGbmErrBadArg;
    const Picture& pic = it->second;
    if (pic.bpp <= 8) std::copy(pic.palette.begin(), pic.palette.end(), gbmrgb);
    return kGbmOk;
}

int gbm_read_data(int fd, int ft, Gbm* gbm, unsigned char* data) {
    auto it = decoded().find(fd);
    if (!valid_type(ft) || !gbm || !data || it == decoded().end()) return kGbmErrBadArg;
    const Picture& pic = it->second;
    if (gbm->w != pic.w || gbm->h != pic.h || gbm->bpp != pic.bpp) return kGbmErrBadArg;
    std::memcpy(data, pic.data.data(), pic.data.size());
    return kGbmOk;
}

int gbm_write(const char* fn, int fd, int ft, const Gbm* gbm, const GbmRgb* gbmrgb, const unsigned char* data,
              const char* opt) {
    if (!valid_type(ft) || !gbm || !data || fd < 0) return kGbmErrBadArg;
    int flag = gbm->bpp == 1    ? kGbmFtW1
               : gbm->bpp == 4  ? kGbmFtW4
               : gbm->bpp == 8  ? kGbmFtW8
               : gbm->bpp == 24 ? kGbmFtW24
                                : 0;
    if (!(kFileTypes[ft].type.flags & flag))
        return fail(kGbmErrNotSupported,
                    std::string(kFileTypes[ft].type.longName) + " cannot be written at this depth");
    Picture pic;
    if (!pic.allocate(gbm->w, gbm->h, gbm->bpp)) return fail(kGbmErrBadSize, "bad picture size");
    std::memcpy(pic.data.data(), data, pic.data.size());
    if (gbm->bpp <= 8) {
        if (!gbmrgb) return kGbmErrBadArg;
        std::copy(gbmrgb, gbmrgb + pic.palette.size(), pic.palette.begin());
    }
    Bytes out;
    int err = kFileTypes[ft].codec->write(fn ? fn : "", pic, Options(opt), out);
    if (err != kGbmOk) return err;
    if (!write_fd(fd, out)) return fail(kGbmErrWrite, std::string("cannot write ") + (fn ? fn : ""));
    return kGbmOk;
}

}  // namespace tmgraphb
