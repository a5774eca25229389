#include "convert/batch/target_check.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "convert/engine/paths.h"

namespace tram {
namespace {

struct Sample {
    std::string head;  // the first bytes
    std::string tail;  // the last bytes
    uint64_t size = 0;
};

constexpr size_t kHead = 4096, kTail = 1024;

bool read_sample(const std::string& path, Sample& s) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    s.head.resize(kHead);
    s.head.resize(std::fread(s.head.data(), 1, kHead, f));
    if (s.size > kHead) {
        const uint64_t from = s.size > kTail ? s.size - kTail : 0;
        if (std::fseek(f, long(from), SEEK_SET) == 0) {
            s.tail.resize(kTail);
            s.tail.resize(std::fread(s.tail.data(), 1, kTail, f));
        }
    } else {
        s.tail = s.head;
    }
    std::fclose(f);
    return true;
}

bool starts(const std::string& b, std::string_view magic, size_t at = 0) {
    return b.size() >= at + magic.size() && std::string_view(b).substr(at, magic.size()) == magic;
}

uint32_t le32(const std::string& b, size_t at) {
    if (b.size() < at + 4) return 0;
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The trailer sits near the end; writers may pad after it.
bool ends_with_near(const std::string& tail, std::string_view marker, size_t within) {
    if (tail.size() < marker.size()) return false;
    const size_t from = tail.size() > within ? tail.size() - within : 0;
    return std::string_view(tail).substr(from).find(marker) != std::string_view::npos;
}

// Netpbm: "P<n>" then width, height (and maxval) in text; for the raw kinds the raster
// that follows must be all there.
bool netpbm_complete(const Sample& s) {
    const std::string& h = s.head;
    if (h.size() < 3 || h[0] != 'P' || h[1] < '1' || h[1] > '7') return false;
    const char kind = h[1];
    if (kind == '7') return true;  // PAM: a header of named fields
    size_t at = 2;
    auto number = [&](long long& v) {
        for (;;) {
            while (at < h.size() && std::isspace(uint8_t(h[at]))) ++at;
            if (at < h.size() && h[at] == '#') {
                while (at < h.size() && h[at] != '\n') ++at;
                continue;
            }
            break;
        }
        if (at >= h.size() || !std::isdigit(uint8_t(h[at]))) return false;
        v = 0;
        while (at < h.size() && std::isdigit(uint8_t(h[at])) && v < (1LL << 40)) v = v * 10 + (h[at++] - '0');
        return true;
    };
    long long width = 0, height = 0, maxval = 1;
    if (!number(width) || !number(height) || width <= 0 || height <= 0) return false;
    if (kind != '1' && kind != '4' && (!number(maxval) || maxval <= 0 || maxval > 65535)) return false;
    if (kind < '4') return true;
    ++at;  // the one white space before the raster
    const long long sample = maxval > 255 ? 2 : 1;
    const long long row = kind == '4' ? (width + 7) / 8 : width * sample * (kind == '6' ? 3 : 1);
    return s.size >= uint64_t(at) + uint64_t(row) * uint64_t(height);
}

bool png_complete(const Sample& s) { return starts(s.head, "\x89PNG\r\n\x1a\n") && ends_with_near(s.tail, "IEND", 12); }

bool jpeg_complete(const Sample& s) { return starts(s.head, "\xff\xd8\xff") && ends_with_near(s.tail, "\xff\xd9", 16); }

bool gif_complete(const Sample& s) {
    return (starts(s.head, "GIF87a") || starts(s.head, "GIF89a")) && !s.tail.empty() && s.tail.back() == ';';
}

bool bmp_complete(const Sample& s) {
    if (!starts(s.head, "BM") || s.head.size() < 26) return false;
    const uint32_t declared = le32(s.head, 2), pixels = le32(s.head, 10);
    return pixels <= s.size && (declared == 0 || declared <= s.size);
}

bool tiff_complete(const Sample& s) {
    if (starts(s.head, "II+\0") || starts(s.head, std::string_view("MM\0+", 4))) return true;  // BigTIFF
    const bool little = starts(s.head, std::string_view("II*\0", 4));
    if (!little && !starts(s.head, std::string_view("MM\0*", 4))) return false;
    const auto& b = s.head;
    const uint32_t first = little ? le32(b, 4)
                                  : uint32_t(uint8_t(b[4])) << 24 | uint32_t(uint8_t(b[5])) << 16 |
                                        uint32_t(uint8_t(b[6])) << 8 | uint32_t(uint8_t(b[7]));
    return first >= 8 && first < s.size;
}

bool pdf_complete(const Sample& s) { return starts(s.head, "%PDF-") && ends_with_near(s.tail, "%%EOF", 64); }

bool riff(const Sample& s, std::string_view kind) {
    return starts(s.head, "RIFF") && starts(s.head, kind, 8) && le32(s.head, 4) + 8 <= s.size + 1;
}

struct Check {
    const char* extensions;  // space separated, lower case, without the dot
    const char* name;        // as the user knows the type
    bool (*complete)(const Sample&);
};

const Check kChecks[] = {
    {"png", "PNG", png_complete},
    {"mng", "MNG",
     [](const Sample& s) { return starts(s.head, "\x8aMNG\r\n\x1a\n") && ends_with_near(s.tail, "MEND", 12); }},
    {"jng", "JNG", [](const Sample& s) { return starts(s.head, "\x8bJNG\r\n\x1a\n"); }},
    {"jpg jpeg jpe jfif jif", "JPEG", jpeg_complete},
    {"gif", "GIF", gif_complete},
    {"bmp dib rle8", "BMP", bmp_complete},
    {"tif tiff ptif ptf", "TIFF", tiff_complete},
    {"ppm pgm pbm pnm pam", "Netpbm", netpbm_complete},
    {"pcx", "PCX", [](const Sample& s) { return s.head.size() >= 128 && s.head[0] == '\x0a'; }},
    {"dcx", "DCX", [](const Sample& s) { return starts(s.head, "\xb1\x68\xde\x3a"); }},
    {"sgi rgb rgba bw", "SGI", [](const Sample& s) { return starts(s.head, "\x01\xda") && s.size >= 512; }},
    {"tga", "TGA", [](const Sample& s) { return s.size >= 18; }},
    {"pdf", "PDF", pdf_complete},
    {"ps eps epsf epsi ept", "PostScript",
     [](const Sample& s) { return starts(s.head, "%!") || starts(s.head, "\xc5\xd0\xd3\xc6"); }},
    {"ico", "ICO", [](const Sample& s) { return starts(s.head, std::string_view("\0\0\1\0", 4)); }},
    {"cur", "CUR", [](const Sample& s) { return starts(s.head, std::string_view("\0\0\2\0", 4)); }},
    {"psd", "PSD", [](const Sample& s) { return starts(s.head, "8BPS"); }},
    {"mif miff", "MIFF", [](const Sample& s) { return starts(s.head, "id=ImageMagick"); }},
    {"fts fits fit", "FITS", [](const Sample& s) { return starts(s.head, "SIMPLE  ="); }},
    {"iff lbm 8svx", "IFF", [](const Sample& s) { return starts(s.head, "FORM") || starts(s.head, "LIST"); }},
    {"wav", "WAV", [](const Sample& s) { return riff(s, "WAVE"); }},
    {"avi", "AVI", [](const Sample& s) { return riff(s, "AVI "); }},
    {"webp", "WebP", [](const Sample& s) { return riff(s, "WEBP"); }},
    {"aif aiff aifc", "AIFF", [](const Sample& s) { return starts(s.head, "FORM") && (starts(s.head, "AIF", 8)); }},
    {"au", "AU", [](const Sample& s) { return starts(s.head, ".snd"); }},
    {"mid midi", "MIDI", [](const Sample& s) { return starts(s.head, "MThd"); }},
    {"voc", "VOC", [](const Sample& s) { return starts(s.head, "Creative Voice File"); }},
    {"flac", "FLAC", [](const Sample& s) { return starts(s.head, "fLaC"); }},
    {"ogg oga opus", "Ogg", [](const Sample& s) { return starts(s.head, "OggS"); }},
    {"m4a", "M4A", [](const Sample& s) { return starts(s.head, "ftyp", 4); }},
    {"mp3", "MP3",
     [](const Sample& s) {
         return starts(s.head, "ID3") ||
                (s.head.size() >= 2 && uint8_t(s.head[0]) == 0xff && (uint8_t(s.head[1]) & 0xe0) == 0xe0);
     }},
    {"hdf", "HDF", [](const Sample& s) { return starts(s.head, "\x0e\x03\x13\x01"); }},
    {"xpm", "XPM", [](const Sample& s) { return starts(s.head, "/* XPM */"); }},
};

const Check* check_for(const std::string& path) {
    std::string ext = paths::extension_of(path);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext.empty()) return nullptr;
    for (const Check& c : kChecks) {
        std::string_view list = c.extensions;
        while (!list.empty()) {
            const size_t space = list.find(' ');
            if (list.substr(0, space) == ext) return &c;
            list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        }
    }
    return nullptr;
}

}  // namespace

std::string target_fault(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "it does not exist";
    // An empty text is a text; no picture or sound is empty.
    if (st.st_size == 0) return strcasecmp(paths::extension_of(path).c_str(), ".txt") == 0 ? "" : "it is empty";
    Sample s;
    s.size = uint64_t(st.st_size);
    if (!read_sample(path, s)) return "it cannot be read back";
    const Check* c = check_for(path);
    if (c && !c->complete(s)) return std::string("it is not a complete ") + c->name + " file";
    return {};
}

}  // namespace tram
