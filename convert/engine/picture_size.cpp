#include "convert/engine/picture_size.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "common/big_picture.h"

namespace tram::engine {

namespace {

uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le16(const unsigned char* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }

std::optional<uint64_t> area(uint64_t w, uint64_t h) {
    if (w == 0 || h == 0) return std::nullopt;
    return w * h;
}

// The frame header (SOF0 to SOF15 but DHT, JPG and DAC) gives the size; SOF2, 6, 10 and
// 14 are progressive.
std::optional<uint64_t> jpeg_pixels(std::ifstream& in, bool* progressive = nullptr) {
    in.seekg(2);
    unsigned char m[9];
    for (int guard = 0; guard < 10000 && in.read(reinterpret_cast<char*>(m), 4); ++guard) {
        if (m[0] != 0xFF) return std::nullopt;
        if (m[1] == 0xFF) {  // fill byte
            in.seekg(-3, std::ios::cur);
            continue;
        }
        const uint32_t length = be16(m + 2);
        const bool sof = m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 && m[1] != 0xCC;
        if (sof) {
            if (progressive) *progressive = (m[1] & 3) == 2;
            if (!in.read(reinterpret_cast<char*>(m), 5)) return std::nullopt;
            return area(be16(m + 3), be16(m + 1));
        }
        if (length < 2) return std::nullopt;
        in.seekg(length - 2, std::ios::cur);
    }
    return std::nullopt;
}

// "P1".."P7" with width and height as the first two numbers (comments skipped).
std::optional<uint64_t> pnm_pixels(std::ifstream& in) {
    in.seekg(2);
    uint64_t n[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        int c = in.get();
        while (c != EOF && (std::isspace(c) || c == '#')) {
            if (c == '#')
                while (c != EOF && c != '\n') c = in.get();
            c = in.get();
        }
        if (c == EOF || !std::isdigit(c)) return std::nullopt;
        for (; c != EOF && std::isdigit(c) && n[k] < (1ull << 40); c = in.get()) n[k] = n[k] * 10 + uint64_t(c - '0');
    }
    return area(n[0], n[1]);
}

// Width and height from the first directory of a TIFF or BigTIFF, in either byte order.
std::optional<uint64_t> tiff_pixels(std::ifstream& in, const unsigned char* h) {
    const bool little = h[0] == 'I';
    auto get = [&](const unsigned char* p, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(p[little ? i : bytes - 1 - i]) << (8 * i);
        return v;
    };
    const bool big = get(h + 2, 2) == 43;
    const uint64_t first = big ? get(h + 8, 8) : get(h + 4, 4);
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    unsigned char e[20];
    in.clear();
    in.seekg(std::streamoff(first));
    if (!in.read(reinterpret_cast<char*>(e), countBytes)) return std::nullopt;
    const uint64_t entries = get(e, countBytes);
    uint64_t size[2] = {0, 0};
    for (uint64_t i = 0; i < entries && i < 1000 && in.read(reinterpret_cast<char*>(e), entryBytes); ++i) {
        const uint64_t tag = get(e, 2), type = get(e + 2, 2);
        const unsigned char* value = e + (big ? 12 : 8);
        if (tag != 256 && tag != 257) continue;
        const int bytes = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        if (bytes == 0) return std::nullopt;
        size[tag - 256] = get(value, bytes);
    }
    return area(size[0], size[1]);
}

}  // namespace

std::optional<uint64_t> picture_pixels(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[26] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0)
        return area(be32(h + 16), be32(h + 20));
    if (h[0] == 0xFF && h[1] == 0xD8) return jpeg_pixels(in);
    if (std::memcmp(h, "GIF8", 4) == 0) return area(le16(h + 6), le16(h + 8));
    if (h[0] == 'B' && h[1] == 'M' && le32(h + 14) >= 40) {
        const int32_t height = static_cast<int32_t>(le32(h + 22));
        return area(le32(h + 18), static_cast<uint64_t>(height < 0 ? -int64_t(height) : height));
    }
    if ((std::memcmp(h, "II", 2) == 0 && (le16(h + 2) == 42 || le16(h + 2) == 43)) ||
        (std::memcmp(h, "MM", 2) == 0 && (be16(h + 2) == 42 || be16(h + 2) == 43)))
        return tiff_pixels(in, h);
    if (h[0] == 'P' && h[1] >= '1' && h[1] <= '6') {
        in.clear();
        return pnm_pixels(in);
    }
    return std::nullopt;
}

bool band_decoded(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[4] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    return (h[0] == 0xFF && h[1] == 0xD8) || std::memcmp(h, "\x89PNG", 4) == 0 || std::memcmp(h, "II", 2) == 0 ||
           std::memcmp(h, "MM", 2) == 0;
}

uint64_t conversion_memory(const std::string& path, bool bandTarget) {
    // The imaging library holds 8 bytes a pixel (16-bit RGBA) and, while writing, about as
    // much again in the coder's buffers.
    constexpr uint64_t kBytesPerPixel = 16;
    constexpr uint64_t kLeast = 32ull << 20;
    if (std::optional<uint64_t> pixels = picture_pixels(path)) {
        if (bandTarget && *pixels > kStripPixels && band_decoded(path)) {
            // A few bands; a progressive JPEG's decoder keeps every coefficient (2 bytes for
            // each of 3 full-size components at most). An interlaced PNG waits on disk.
            bool progressive = false;
            std::ifstream in(path, std::ios::binary);
            if (in.get() == 0xFF && in.get() == 0xD8) jpeg_pixels(in, &progressive);
            return kStripMemory + (progressive ? *pixels * 6 : 0);
        }
        return std::max(kLeast, *pixels * kBytesPerPixel);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return kLeast;
    // Compressed formats unpack to many times their size.
    return std::max(kLeast, static_cast<uint64_t>(st.st_size) * 8);
}

}  // namespace tram::engine
