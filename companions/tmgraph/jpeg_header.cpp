#include "jpeg_header.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tmgraph {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

uint32_t get(const unsigned char* p, int bytes, bool motorola) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[motorola ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

// Orientation, resolution and its unit from the first directory of EXIF's TIFF structure.
// The library reads EXIF's resolution over JFIF's, and so does this.
void read_exif(const unsigned char* tiff, std::size_t size, JpegHeader* h) {
    if (size < 8) return;
    const bool motorola = tiff[0] == 'M' && tiff[1] == 'M';
    if (!motorola && !(tiff[0] == 'I' && tiff[1] == 'I')) return;
    const uint32_t ifd = get(tiff + 4, 4, motorola);
    if (ifd > size - 2) return;
    const uint32_t entries = get(tiff + ifd, 2, motorola);
    for (uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + std::size_t(i) * 12;
        if (at + 12 > size) return;
        const uint32_t tag = get(tiff + at, 2, motorola);
        if (tag == 0x0112 || tag == 0x0128) {
            const uint32_t value = get(tiff + at + 8, 2, motorola);
            if (tag == 0x0112 && value >= 1 && value <= 8) h->orientation = int(value);
            if (tag == 0x0128 && value >= 1 && value <= 3) h->units = int(value) - 1;
        } else if (tag == 0x011A || tag == 0x011B) {
            const uint32_t offset = get(tiff + at + 8, 4, motorola);
            if (offset > size - 8) continue;
            const uint32_t num = get(tiff + offset, 4, motorola), den = get(tiff + offset + 4, 4, motorola);
            if (num == 0 || den == 0) continue;
            (tag == 0x011A ? h->xResolution : h->yResolution) = double(num) / den;
        }
    }
}

bool is_frame(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

JpegHeader ReadJpegHeader(const std::string& path) {
    JpegHeader h;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        h.fault = "cannot be opened";
        return h;
    }
    std::vector<unsigned char> segment;
    const auto byte = [&]() { return std::getc(f.get()); };
    if (byte() != 0xFF || byte() != 0xD8) {
        h.fault = "no JPEG";
        return h;
    }
    std::uint64_t at = 2;
    bool frame = false;
    std::vector<std::string> iccChunks;
    // The segments before the first scan.
    for (;;) {
        int c = byte();
        ++at;
        if (c != 0xFF) {
            h.fault = "a damaged marker";
            return h;
        }
        while ((c = byte()) == 0xFF) ++at;  // fill bytes
        ++at;
        if (c == EOF || c == 0xD9) {
            h.fault = "no picture data";
            return h;
        }
        const unsigned marker = unsigned(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        const int hi = byte(), lo = byte();
        if (hi == EOF || lo == EOF) {
            h.fault = "the file ends in its header";
            return h;
        }
        const std::size_t length = std::size_t(hi) << 8 | std::size_t(lo);
        if (length < 2) {
            h.fault = "a damaged marker";
            return h;
        }
        segment.resize(length - 2);
        if (std::fread(segment.data(), 1, segment.size(), f.get()) != segment.size()) {
            h.fault = "the file ends in its header";
            return h;
        }
        at += length;
        const unsigned char* s = segment.data();
        const std::size_t n = segment.size();
        if (marker == 0xDA) break;
        if (is_frame(marker)) {
            // Baseline, extended and progressive Huffman frames of 8 bits are what every
            // reader decodes; lossless, hierarchical and arithmetic ones are not.
            if (marker > 0xC2) {
                h.fault = "a JPEG coding that documents do not hold";
                return h;
            }
            if (n < 6) {
                h.fault = "a damaged frame header";
                return h;
            }
            h.bits = s[0];
            h.height = std::size_t(s[1]) << 8 | s[2];
            h.width = std::size_t(s[3]) << 8 | s[4];
            h.components = s[5];
            frame = true;
        } else if (marker == 0xE0 && n >= 12 &&
                   std::string(reinterpret_cast<const char*>(s), 5) == std::string("JFIF\0", 5)) {
            const unsigned units = s[7];
            const unsigned x = unsigned(s[8]) << 8 | s[9], y = unsigned(s[10]) << 8 | s[11];
            if ((units == 1 || units == 2) && x > 0 && y > 0) {
                h.units = int(units);
                h.xResolution = x;
                h.yResolution = y;
            }
        } else if (marker == 0xE1 && n >= 6 &&
                   std::string(reinterpret_cast<const char*>(s), 6) == std::string("Exif\0\0", 6)) {
            read_exif(s + 6, n - 6, &h);
        } else if (marker == 0xE2 && n > 14 && std::memcmp(s, "ICC_PROFILE\0", 12) == 0) {
            // Chunks numbered from 1, in any order.
            const std::size_t number = s[12];
            if (number >= 1) {
                if (iccChunks.size() < number) iccChunks.resize(number);
                iccChunks[number - 1].assign(reinterpret_cast<const char*>(s + 14), n - 14);
            }
        } else if (marker == 0xEE && n >= 12 && std::string(reinterpret_cast<const char*>(s), 5) == "Adobe") {
            h.adobe = true;
        }
    }
    for (const std::string& chunk : iccChunks) {
        if (chunk.empty()) {  // a chunk is missing: no profile rather than a broken one
            h.icc.clear();
            break;
        }
        h.icc += chunk;
    }
    if (!frame || h.width == 0 || h.height == 0) {
        h.fault = "no frame header";
        return h;
    }
    if (h.bits != 8 || (h.components != 1 && h.components != 3 && h.components != 4)) {
        h.fault = "a JPEG of " + std::to_string(h.bits) + " bits and " + std::to_string(h.components) + " components";
        return h;
    }
    // The coded data runs to the end-of-image marker. A 0xFF in it is stuffed (00), a
    // restart, or the marker of a later scan's segment, whose length is skipped.
    std::vector<unsigned char> buffer(1 << 16);
    std::size_t got = 0, i = 0;
    const auto next = [&]() -> int {
        if (i == got) {
            got = std::fread(buffer.data(), 1, buffer.size(), f.get());
            i = 0;
            if (got == 0) return EOF;
        }
        ++at;
        return buffer[i++];
    };
    for (int c = next(); c != EOF;) {
        if (c != 0xFF) {
            c = next();
            continue;
        }
        while ((c = next()) == 0xFF) {}
        if (c == EOF) break;
        if (c == 0xD9) {
            h.dataLength = at;
            return h;
        }
        if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
            c = next();
            continue;
        }
        const int hi = next(), lo = next();
        if (hi == EOF || lo == EOF) break;
        for (long skip = (long(hi) << 8 | lo) - 2; skip > 0 && c != EOF; --skip) c = next();
        c = next();
    }
    h.fault = "the picture data is cut short";
    return h;
}

}  // namespace tmgraph
