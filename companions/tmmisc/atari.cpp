// Atari ST pictures: NEOchrome (.neo: a 128-byte header and the screen memory) and Degas
// Elite compressed (.pc1 to .pc3: resolution, palette, then every line's bit planes one
// after another, each packed with PackBits), written as an uncompressed ILBM IFF file
// whose BODY keeps the bit planes line by line.
#include <string>
#include <vector>

#include "common/ilbm.h"
#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr size_t kScreenBytes = 32000;

struct Mode {
    int width, height, planes;
};
constexpr Mode kModes[3] = {{320, 200, 4}, {640, 200, 2}, {640, 400, 1}};

unsigned be16(const std::string& b, size_t at) { return unsigned(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }

// An ST palette entry: three bits per primary; an STE palette adds a fourth bit, stored
// above them but the lowest in value. A palette that never sets it is a plain ST's.
uint8_t level(unsigned nibble, bool ste) {
    if (!ste) return uint8_t((nibble & 7) * 255 / 7);
    return uint8_t((((nibble & 7) << 1) | (nibble >> 3 & 1)) * 17);
}

// lines: per line, per plane, width / 8 bytes (the ST's planes are whole words).
std::string ilbm(const Mode& mode, const std::string& palette, const std::string& lines) {
    tram::ilbm::Header header;
    header.width = mode.width;
    header.height = mode.height;
    header.planes = mode.planes;
    header.aspectY = mode.width == 640 && mode.height == 200 ? 2 : 1;  // medium resolution pixels are tall
    std::string cmap;
    const int colours = 1 << mode.planes;
    bool ste = false;
    for (int i = 0; i < 16; ++i) ste = ste || (be16(palette, size_t(i) * 2) & 0x888) != 0;
    for (int i = 0; i < colours; ++i) {
        if (mode.planes == 1) {
            // Monochrome: bit 0 of the first entry tells whether the paper is white.
            const bool whitePaper = be16(palette, 0) & 1;
            const uint8_t v = (i == 0) == whitePaper ? 255 : 0;
            cmap += std::string(3, char(v));
            continue;
        }
        const unsigned c = be16(palette, size_t(i) * 2);
        cmap += char(level(c >> 8 & 0xF, ste));
        cmap += char(level(c >> 4 & 0xF, ste));
        cmap += char(level(c & 0xF, ste));
    }
    return tram::ilbm::form(header, cmap, lines);
}

// Screen memory (16 pixels = one big-endian word per plane, planes interleaved) to lines
// of separate planes.
std::string planes_by_line(const std::string& screen, const Mode& mode) {
    const size_t lineBytes = size_t(mode.width) / 8 * size_t(mode.planes);
    std::string lines(kScreenBytes, '\0');
    for (int y = 0; y < mode.height; ++y)
        for (int group = 0; group < mode.width / 16; ++group)
            for (int p = 0; p < mode.planes; ++p) {
                const size_t from = size_t(y) * lineBytes + (size_t(group) * mode.planes + p) * 2;
                const size_t to = size_t(y) * lineBytes + size_t(p) * (mode.width / 8) + size_t(group) * 2;
                lines[to] = screen[from];
                lines[to + 1] = screen[from + 1];
            }
    return lines;
}

bool unpack_bits(const std::string& in, size_t at, std::string& out, size_t want) {
    while (out.size() < want) {
        if (at >= in.size()) return false;
        const int n = int8_t(in[at++]);
        if (n >= 0) {
            if (size_t(n) + 1 > in.size() - at) return false;
            out.append(in, at, size_t(n) + 1);
            at += size_t(n) + 1;
        } else if (n != -128) {
            if (at >= in.size()) return false;
            out.append(size_t(1 - n), in[at++]);
        }
    }
    // A run may not reach past the picture.
    return out.size() == want;
}

}  // namespace

bool atari_to_iff(const std::string& bytes, const std::string& ext, const std::string& output) {
    if (ext == ".neo") {
        if (bytes.size() < 128 + kScreenBytes || be16(bytes, 0) != 0 || be16(bytes, 2) > 2) return false;
        const Mode& mode = kModes[be16(bytes, 2)];
        return write_file(output,
                          ilbm(mode, bytes.substr(4, 32), planes_by_line(bytes.substr(128, kScreenBytes), mode)));
    }
    if (ext == ".pc1" || ext == ".pc2" || ext == ".pc3") {
        if (bytes.size() < 34) return false;
        const unsigned resolution = be16(bytes, 0);
        const unsigned wanted = ext == ".pc1" ? 0 : ext == ".pc2" ? 1 : 2;
        if (resolution != (0x8000u | wanted)) return false;
        std::string lines;
        if (!unpack_bits(bytes, 34, lines, kScreenBytes)) return false;
        return write_file(output, ilbm(kModes[wanted], bytes.substr(2, 32), lines));
    }
    return false;
}

}  // namespace tmmisc
