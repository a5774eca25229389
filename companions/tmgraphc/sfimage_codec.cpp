// SFimage: the picture as a VRML SFImage value in text. Width, height and the number of
// components (3 here), then one hexadecimal number 0xRRGGBB a pixel, from left to right and
// from the bottom row up. One picture row a line, so a reader can take it line by line.
#include <cstdio>

#include "tmgraphc/codecs.h"

namespace tmgraphc {

std::optional<std::string> write_sfimage(const Picture& p, std::string*) {
    std::string out = std::to_string(p.width) + " " + std::to_string(p.height) + " 3\n";
    out.reserve(out.size() + size_t(p.width) * size_t(p.height) * 9);
    char hex[12];
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.at(x, y);
            std::snprintf(hex, sizeof hex, x ? " 0x%02X%02X%02X" : "0x%02X%02X%02X", c.r, c.g, c.b);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

}  // namespace tmgraphc
