#include "preview/header_size.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace tram::preview {

namespace {

using Bytes = std::vector<unsigned char>;

long long be(const Bytes& b, std::size_t at, int n) {
    long long v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}
long long le(const Bytes& b, std::size_t at, int n) {
    long long v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

// The first start-of-frame marker after the markers before it.
bool jpeg_size(const Bytes& b, HeaderSize* size) {
    std::size_t at = 2;
    while (at + 9 < b.size()) {
        if (b[at] != 0xff) return false;
        const int marker = b[at + 1];
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(be(b, at + 2, 2));
        const bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof) {
            size->height = be(b, at + 5, 2);
            size->width = be(b, at + 7, 2);
            return true;
        }
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

}  // namespace

bool read_header_size(const std::string& path, HeaderSize* size) {
    std::ifstream in(path, std::ios::binary);
    Bytes b(64 * 1024);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    b.resize(static_cast<std::size_t>(in.gcount()));
    if (b.size() >= 24 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(&b[12], "IHDR", 4) == 0) {
        *size = {be(b, 16, 4), be(b, 20, 4)};
        return true;
    }
    if (b.size() >= 10 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)) {
        *size = {le(b, 6, 2), le(b, 8, 2)};
        return true;
    }
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        const long long header = le(b, 14, 4);
        if (header == 12)
            *size = {le(b, 18, 2), le(b, 20, 2)};
        else if (header >= 40) {
            const auto h = static_cast<std::int32_t>(le(b, 22, 4));  // negative: top-down rows
            *size = {static_cast<std::int32_t>(le(b, 18, 4)), h < 0 ? -static_cast<long long>(h) : h};
        } else
            return false;
        return size->width > 0;
    }
    if (b.size() >= 4 && b[0] == 0xff && b[1] == 0xd8) return jpeg_size(b, size);
    return false;
}

}  // namespace tram::preview
