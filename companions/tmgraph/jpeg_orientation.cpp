// The EXIF orientation of a JPEG file, read from its APP1 segment without decoding the
// picture: the band path must know it, and the library cannot even ping pictures past its
// width limit.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "strips.h"
#include "tmgraph/picture_ops.h"

namespace tmgraph {
namespace {

uint32_t get(const unsigned char* p, int bytes, bool motorola) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[motorola ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

// The orientation in a TIFF structure of size bytes (EXIF's), 0 when it says none.
int orientation_in(const unsigned char* tiff, size_t size) {
    if (size < 8) return 0;
    const bool motorola = tiff[0] == 'M' && tiff[1] == 'M';
    if (!motorola && !(tiff[0] == 'I' && tiff[1] == 'I')) return 0;
    const uint32_t ifd = get(tiff + 4, 4, motorola);
    if (ifd > size - 2) return 0;
    const uint32_t entries = get(tiff + ifd, 2, motorola);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + size_t(i) * 12;
        if (at + 12 > size) return 0;
        if (get(tiff + at, 2, motorola) != 0x0112) continue;
        const uint32_t value = get(tiff + at + 8, 2, motorola);  // a SHORT, left-justified
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

}  // namespace

int JpegOrientation(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<unsigned char> head(1 << 16);
    const size_t got = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    if (got < 4 || head[0] != 0xFF || head[1] != 0xD8) return 0;
    // Segments up to the first scan; the EXIF one is an APP1 that begins "Exif\0\0".
    for (size_t at = 2; at + 4 <= got && head[at] == 0xFF;) {
        const unsigned marker = head[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;
        const size_t length = size_t(head[at + 2]) << 8 | head[at + 3];
        if (length < 2 || at + 2 + length > got) break;
        if (marker == 0xE1 && length >= 8 &&
            std::string(reinterpret_cast<const char*>(&head[at + 4]), 6) == std::string("Exif\0\0", 6))
            return orientation_in(&head[at + 10], length - 8);
        at += 2 + length;
    }
    return 0;
}

}  // namespace tmgraph

namespace tmgraph {

// The frame header's size, walking the segments by their lengths (the EXIF and ICC
// segments before it may be long).
PictureSize JpegSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    PictureSize size;
    unsigned char m[2];
    if (std::fread(m, 1, 2, f) == 2 && m[0] == 0xFF && m[1] == 0xD8) {
        for (int segments = 0; segments < 1000; ++segments) {
            unsigned char h[4];
            if (std::fread(h, 1, 4, f) != 4 || h[0] != 0xFF) break;
            const unsigned marker = h[1];
            const long length = long(h[2]) << 8 | h[3];
            if (marker == 0xDA || marker == 0xD9 || length < 2) break;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                unsigned char s[5];
                if (std::fread(s, 1, 5, f) == 5) size = {std::size_t(s[3]) << 8 | s[4], std::size_t(s[1]) << 8 | s[2]};
                break;
            }
            if (std::fseek(f, length - 2, SEEK_CUR) != 0) break;
        }
    }
    std::fclose(f);
    return size;
}

}  // namespace tmgraph
