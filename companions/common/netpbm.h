#pragma once
// The netpbm header, read and written the one way for every companion that handles
// netpbm pictures (Tmgraphc's readers and writers, the MPEG frames, Tmmisc's frames).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tram::netpbm {

struct Header {
    char type = 0;  // '1' to '6': P1 to P6
    long long width = 0, height = 0;
    long long maxval = 1;  // 1 for the bitmaps P1 and P4
    size_t data = 0;       // where the raster (or the plain samples) begins
};

// Magic "P1" to "P6", then width, height and, but for bitmaps, maxval, as decimal numbers
// of at most nine digits between white space and "#" comments; the raster begins after
// the one white-space byte that ends the header. False when the bytes hold no such header
// (sizes and maxval are for the caller to bound).
inline bool read_header(std::string_view bytes, Header& h) {
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6') return false;
    h.type = bytes[1];
    size_t at = 2;
    auto number = [&](long long& out) {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
            } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
                ++at;
            } else {
                break;
            }
        }
        const size_t start = at;
        out = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && at - start < 9)
            out = out * 10 + (bytes[at++] - '0');
        // A number ends at white space (or a comment), never inside the digits.
        return at > start && at < bytes.size() &&
               (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#');
    };
    if (!number(h.width) || !number(h.height)) return false;
    h.maxval = 1;
    if (h.type != '1' && h.type != '4' && !number(h.maxval)) return false;
    if (bytes[at] == '#') return false;
    h.data = at + 1;
    return true;
}

// "P6\n<width> <height>\n255\n" and the like (no maxval for the bitmaps P1 and P4).
inline std::string header(char type, int width, int height, int maxval = 255) {
    std::string out = std::string("P") + type + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    if (type != '1' && type != '4') out += std::to_string(maxval) + "\n";
    return out;
}

// A binary PPM (P6) of 8-bit RGB rows that lie stride bytes apart.
inline std::string encode_ppm(int width, int height, const uint8_t* rgb, size_t stride) {
    std::string out = header('6', width, height);
    const size_t row = size_t(width) * 3;
    out.reserve(out.size() + row * size_t(height));
    for (int y = 0; y < height; ++y) out.append(reinterpret_cast<const char*>(rgb) + size_t(y) * stride, row);
    return out;
}

}  // namespace tram::netpbm
