// Own codecs of formats that stand alone: the Rayshade height field, the ZX Spectrum
// screen, Alias PIX and VRML 2.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/zx_screen.h"
#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

void put_be16(std::string& out, int v) {
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// A 32-bit size in the machine's byte order, then size × size 32-bit floats, the bottom
// row first. Heights 0..1 map to black..white; larger heights are clipped.
std::optional<Picture> read_heightfield(const std::string& bytes, std::string* error) {
    int32_t size = 0;
    if (bytes.size() < 4) return fail(error, "the height field has no size"), std::nullopt;
    std::memcpy(&size, bytes.data(), 4);
    if (size < 1 || size > 8192 || bytes.size() != 4 + size_t(size) * size_t(size) * 4)
        return fail(error, "the height field's size does not match its length"), std::nullopt;
    Picture p(size, size, Kind::Grey);
    const char* data = bytes.data() + 4;
    for (int row = 0; row < size; ++row)
        for (int x = 0; x < size; ++x) {
            float h = 0;
            std::memcpy(&h, data + (size_t(row) * size_t(size) + size_t(x)) * 4, 4);
            if (!(h >= 0)) h = 0;  // NaN and below zero
            const uint8_t v = uint8_t(std::min(255.0f, h * 255.0f + 0.5f));
            p.at(x, size - 1 - row) = {v, v, v};
        }
    return p;
}

std::optional<std::string> write_heightfield(const Picture& source, std::string*) {
    const int size = std::max(source.width, source.height);
    const Picture p = fit(source, size, size);
    std::string out(4 + size_t(size) * size_t(size) * 4, '\0');
    const int32_t s = size;
    std::memcpy(out.data(), &s, 4);
    for (int row = 0; row < size; ++row)
        for (int x = 0; x < size; ++x) {
            const float h = float(luminance(p.at(x, size - 1 - row))) / 255.0f;
            std::memcpy(out.data() + 4 + (size_t(row) * size_t(size) + size_t(x)) * 4, &h, 4);
        }
    return out;
}

std::optional<Picture> read_zx_screen(const std::string& bytes, std::string* error) {
    if (!tram::zx::is_screen_dump(bytes.size()))
        return fail(error, "a ZX Spectrum screen is 6912 bytes long"), std::nullopt;
    const auto* screen = reinterpret_cast<const uint8_t*>(bytes.data());
    Picture p(tram::zx::kWidth, tram::zx::kHeight);
    for (int y = 0; y < tram::zx::kHeight; ++y)
        for (int x = 0; x < tram::zx::kWidth; ++x) {
            const tram::zx::Colour c = tram::zx::pixel(screen, x, y);
            p.at(x, y) = {c.r, c.g, c.b};
        }
    return p;
}

// Header of five big-endian 16-bit values (width, height, x and y offset, 24 bits), then
// each row as runs of (count 1-255, blue, green, red).
std::optional<std::string> write_alias_pix(const Picture& p, std::string* error) {
    if (p.width > 65535 || p.height > 65535) return fail(error, "Alias PIX holds at most 65535 × 65535"), std::nullopt;
    std::string out;
    put_be16(out, p.width);
    put_be16(out, p.height);
    put_be16(out, 0);
    put_be16(out, 0);
    put_be16(out, 24);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width;) {
            const Rgb c = p.at(x, y);
            int run = 1;
            while (x + run < p.width && run < 255 && p.at(x + run, y) == c) ++run;
            out += char(run);
            out += char(c.b);
            out += char(c.g);
            out += char(c.r);
            x += run;
        }
    }
    return out;
}

// A VRML 2 world: one rectangle as wide and high as the picture, in metres, textured
// with the picture itself (PixelTexture rows run from the bottom).
std::optional<std::string> write_vrml(const Picture& p, std::string*) {
    std::string out = "#VRML V2.0 utf8\n";
    const double w = p.width / 100.0, h = p.height / 100.0;
    char line[160];
    out += "Shape {\n  appearance Appearance {\n    texture PixelTexture {\n";
    std::snprintf(line, sizeof line, "      image %d %d 3\n", p.width, p.height);
    out += line;
    for (int y = p.height - 1; y >= 0; --y) {
        out += "       ";
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.at(x, y);
            std::snprintf(line, sizeof line, " 0x%02X%02X%02X", c.r, c.g, c.b);
            out += line;
        }
        out += "\n";
    }
    out += "    }\n  }\n  geometry IndexedFaceSet {\n";
    std::snprintf(line, sizeof line, "    coord Coordinate { point [ 0 0 0, %g 0 0, %g %g 0, 0 %g 0 ] }\n", w, w, h, h);
    out += line;
    out += "    coordIndex [ 0 1 2 3 -1 ]\n";
    out += "    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }\n";
    out += "    solid FALSE\n  }\n}\n";
    return out;
}

}  // namespace tmgraphc

namespace tmgraphc {

// Psion Series 3 window-server bitmaps: "PIC", 0xDC, two version bytes, a 16-bit count,
// then per bitmap 16-bit checksum, width, height and data size and a 32-bit offset of its
// data from the end of that entry; rows padded to 16 bits, lowest bit leftmost, set bits
// black. The first bitmap is the picture.
std::optional<Picture> read_psion_pic(const std::string& bytes, std::string* error) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    auto u16 = [b](size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    if (bytes.size() < 8 + 12 || std::memcmp(b, "PIC\xDC", 4) != 0)
        return fail(error, "it is not a Psion picture"), std::nullopt;
    if (u16(6) == 0) return fail(error, "the Psion picture holds no bitmap"), std::nullopt;
    const unsigned width = u16(10), height = u16(12), size = u16(14);
    const uint32_t offset = uint32_t(b[16] | b[17] << 8 | b[18] << 16) | uint32_t(b[19]) << 24;
    const size_t rowBytes = (size_t(width) + 15) / 16 * 2;
    const size_t start = 20 + size_t(offset);
    if (width == 0 || height == 0 || size < rowBytes * height || start > bytes.size() ||
        bytes.size() - start < rowBytes * height)
        return fail(error, "the Psion picture's bitmap lies outside the file"), std::nullopt;
    Picture p(int(width), int(height), Kind::Bit);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const bool black = b[start + y * rowBytes + x / 8] & (1 << (x % 8));
            const uint8_t v = black ? 0 : 255;
            p.at(int(x), int(y)) = {v, v, v};
        }
    return p;
}

}  // namespace tmgraphc

namespace tmgraphc {
namespace {

// The Spectrum's fifteen colours: index bits 0-2 the colour (blue, red, green), bit 3 bright.
Rgb zx_colour(int index) {
    const tram::zx::Colour c = tram::zx::colour(index);
    return {c.r, c.g, c.b};
}

long distance(const Rgb& a, const Rgb& b) {
    return long(a.r - b.r) * (a.r - b.r) + long(a.g - b.g) * (a.g - b.g) + long(a.b - b.b) * (a.b - b.b);
}

int nearest_zx(const Rgb& c) {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if ((i & 7) != 0 || i == 0)  // bright black is black
            if (distance(c, zx_colour(i)) < distance(c, zx_colour(best))) best = i;
    return best;
}

void put_tape_block(std::string& out, uint8_t flag, const std::string& data) {
    const size_t length = data.size() + 2;
    out += char(length & 0xFF);
    out += char(length >> 8);
    uint8_t check = flag;
    out += char(flag);
    for (char c : data) check = uint8_t(check ^ uint8_t(c));
    out += data;
    out += char(check);
}

}  // namespace

// Each 8 × 8 cell keeps its two most frequent Spectrum colours (the darker as ink, the
// brightness of the brighter); every pixel takes the nearer of the two.
std::optional<std::string> write_zx_screen(const Picture& source, std::string*) {
    const Picture p = fit(source, 256, 192);
    std::string out(tram::zx::kScreenBytes, '\0');
    for (int cy = 0; cy < 24; ++cy)
        for (int cx = 0; cx < 32; ++cx) {
            int count[16] = {};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) ++count[nearest_zx(p.at(cx * 8 + x, cy * 8 + y))];
            int first = int(std::max_element(count, count + 16) - count);
            count[first] = -1;
            int second = int(std::max_element(count, count + 16) - count);
            if (count[second] <= 0) second = first;
            const bool bright = ((first | second) & 8) != 0;
            int ink = luminance(zx_colour(first)) <= luminance(zx_colour(second)) ? first : second;
            int paper = ink == first ? second : first;
            const Rgb inkRgb = zx_colour((ink & 7) | (bright ? 8 : 0)),
                      paperRgb = zx_colour((paper & 7) | (bright ? 8 : 0));
            out[tram::zx::kBitmapBytes + size_t(cy * 32 + cx)] =
                char((bright ? 0x40 : 0) | (paper & 7) << 3 | (ink & 7));
            for (int y = 0; y < 8; ++y) {
                const int line = cy * 8 + y;
                const size_t at = tram::zx::bitmap_row(line) + size_t(cx);
                uint8_t bits = 0;
                for (int x = 0; x < 8; ++x) {
                    const Rgb& c = p.at(cx * 8 + x, line);
                    if (ink != paper && distance(c, inkRgb) < distance(c, paperRgb)) bits = uint8_t(bits | (0x80 >> x));
                }
                out[at] = char(bits);
            }
        }
    return out;
}

// A standard tape: a header block ("bytes" named "Tramorine", 6912 bytes for address
// 16384) and the data block of the screen.
std::optional<std::string> write_zx_tape(const Picture& picture, std::string* error) {
    auto screen = write_zx_screen(picture, error);
    if (!screen) return std::nullopt;
    std::string header;
    header += char(3);
    header += "Tramorine ";
    for (int v : {6912, 16384, 32768}) {
        header += char(v & 0xFF);
        header += char(v >> 8);
    }
    std::string out;
    put_tape_block(out, 0x00, header);
    put_tape_block(out, 0xFF, *screen);
    return out;
}

}  // namespace tmgraphc

namespace tmgraphc {

// Bio-Rad confocal images: a 76-byte little-endian header (width, height, image count at 0,
// 2 and 4; 1 at 14 for bytes, 0 for 16-bit samples; 12345 at 54), then the images; the first
// one is the picture, 16-bit samples scaled by their largest value.
std::optional<Picture> read_biorad_pic(const std::string& bytes, std::string* error) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    auto u16 = [b](size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    if (bytes.size() < 76 || u16(54) != 12345) return fail(error, "it is not a Bio-Rad picture"), std::nullopt;
    const unsigned width = u16(0), height = u16(2), count = u16(4);
    const size_t sample = u16(14) == 1 ? 1 : 2;
    const size_t pixels = size_t(width) * height;
    if (width == 0 || height == 0 || count == 0 || (bytes.size() - 76) / sample < pixels)
        return fail(error, "the Bio-Rad picture is shorter than its header says"), std::nullopt;
    unsigned top = 255;
    if (sample == 2) {
        top = 1;
        for (size_t i = 0; i < pixels; ++i) top = std::max(top, u16(76 + 2 * i));
    }
    Picture p(int(width), int(height), Kind::Grey);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned v = sample == 1 ? b[76 + i] : u16(76 + 2 * i);
        const uint8_t g = uint8_t(v * 255 / top);
        p.pixels[i] = {g, g, g};
    }
    return p;
}

// The .pic files Tmgraphc knows, told apart by their content.
std::optional<Picture> read_pic(const std::string& bytes, std::string* error) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PIC\xDC", 4) == 0) return read_psion_pic(bytes, error);
    if (bytes.size() >= 76 && (uint8_t(bytes[54]) | uint8_t(bytes[55]) << 8) == 12345)
        return read_biorad_pic(bytes, error);
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0x34 && uint8_t(bytes[1]) == 0x12)
        return read_pictor_pic(bytes, error);
    return fail(error, "only Psion, Bio-Rad and Pictor .pic pictures can be read"), std::nullopt;
}

}  // namespace tmgraphc
