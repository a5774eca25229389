// Alice Soft PMS pictures. A 48-byte little-endian header ("PM", version, header size,
// bits per pixel at 6, the position at 16 and 20, width and height at 24 and 28, the
// offsets of the pixel data at 32 and of the palette (8-bit) or alpha plane (16-bit) at
// 36), then the data, coded pixel by pixel along the whole picture:
//   8-bit: below 0xF8 a pixel; 0xF8 to 0xFB the next byte is a pixel; 0xFF n copies n + 3
//   pixels from the line above, 0xFE n from two lines above; 0xFD n c repeats c n + 4
//   times; 0xFC n a b repeats the pair a b n + 3 times.
//   16-bit (RGB 5-6-5): below 0xF8 that byte and the next; 0xF8 the next two; 0xFF and 0xFE
//   n + 2 pixels from one or two lines above; 0xFD n p repeats n + 3 times, 0xFC n p q the
//   pair n + 2 times; 0xFB and 0xFA copy the pixel above-left and above-right; 0xF9 n a
//   b... gives n + 1 pixels whose high bits are a's and low bits each b's.
// The palette is 256 RGB triples.
#include <optional>
#include <string>
#include <vector>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr size_t kHeader = 0x30;
constexpr uint32_t kMaxSide = 16384;
constexpr size_t kMaxPixels = size_t(1) << 24;

uint32_t get32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i) & 0xFF);
}

// The coded data from an offset; every read past the end fails the picture.
class Stream {
public:
    Stream(const std::string& b, size_t at) : bytes_(b), at_(at) {}
    bool byte(unsigned& v) {
        if (at_ >= bytes_.size()) return false;
        v = uint8_t(bytes_[at_++]);
        return true;
    }
    bool word(unsigned& v) {
        unsigned lo = 0, hi = 0;
        if (!byte(lo) || !byte(hi)) return false;
        v = lo | hi << 8;
        return true;
    }

private:
    const std::string& bytes_;
    size_t at_;
};

// Appends count copies of the pixel back pixels behind; runs stop at the picture's end.
template <typename Pixel>
bool copy_back(std::vector<Pixel>& out, size_t want, size_t back, size_t count) {
    if (back > out.size()) return false;  // nothing to copy from on the first lines
    for (size_t i = 0; i < count && out.size() < want; ++i) out.push_back(out[out.size() - back]);
    return true;
}
template <typename Pixel>
void repeat(std::vector<Pixel>& out, size_t want, size_t count, std::initializer_list<Pixel> pattern) {
    for (size_t i = 0; i < count; ++i)
        for (Pixel p : pattern)
            if (out.size() < want) out.push_back(p);
}

bool unpack8(Stream in, size_t width, size_t want, std::vector<uint8_t>& out) {
    while (out.size() < want) {
        unsigned c = 0, n = 0, a = 0, b = 0;
        if (!in.byte(c)) return false;
        if (c < 0xF8) {
            out.push_back(uint8_t(c));
        } else if (c <= 0xFB) {
            if (!in.byte(a)) return false;
            out.push_back(uint8_t(a));
        } else if (c == 0xFF || c == 0xFE) {
            if (!in.byte(n) || !copy_back(out, want, c == 0xFF ? width : 2 * width, n + 3)) return false;
        } else if (c == 0xFD) {
            if (!in.byte(n) || !in.byte(a)) return false;
            repeat(out, want, n + 4, {uint8_t(a)});
        } else {
            if (!in.byte(n) || !in.byte(a) || !in.byte(b)) return false;
            repeat(out, want, n + 3, {uint8_t(a), uint8_t(b)});
        }
    }
    return true;
}

bool unpack16(Stream in, size_t width, size_t want, std::vector<uint16_t>& out) {
    while (out.size() < want) {
        unsigned c = 0, n = 0, p = 0, q = 0;
        if (!in.byte(c)) return false;
        if (c < 0xF8) {
            if (!in.byte(p)) return false;
            out.push_back(uint16_t(c | p << 8));
        } else if (c == 0xF8) {
            if (!in.word(p)) return false;
            out.push_back(uint16_t(p));
        } else if (c == 0xF9) {
            if (!in.byte(n) || !in.byte(p)) return false;
            const unsigned high = (p & 0xE0) << 8 | (p & 0x18) << 6 | (p & 0x07) << 2;
            for (unsigned i = 0; i <= n; ++i) {
                if (!in.byte(q)) return false;
                if (out.size() < want) out.push_back(uint16_t(high | (q & 0xC0) << 5 | (q & 0x3C) << 3 | (q & 0x03)));
            }
        } else if (c == 0xFA || c == 0xFB) {
            // Above-right and above-left of the pixel being written.
            const size_t back = c == 0xFA ? width - 1 : width + 1;
            if (width < 2 || !copy_back(out, want, back, 1)) return false;
        } else if (c == 0xFC) {
            if (!in.byte(n) || !in.word(p) || !in.word(q)) return false;
            repeat(out, want, n + 2, {uint16_t(p), uint16_t(q)});
        } else if (c == 0xFD) {
            if (!in.byte(n) || !in.word(p)) return false;
            repeat(out, want, n + 3, {uint16_t(p)});
        } else {
            if (!in.byte(n) || !copy_back(out, want, c == 0xFF ? width : 2 * width, n + 2)) return false;
        }
    }
    return true;
}

// Each line: copies of the line above, runs of one index, single pixels (escaped when they
// would read as a command). Nothing reaches into the next line.
std::string pack8(const IndexedPicture& p) {
    std::string out;
    const auto* px = reinterpret_cast<const uint8_t*>(p.indices.data());
    for (size_t y = 0; y < p.height; ++y) {
        const uint8_t* line = px + y * p.width;
        for (size_t x = 0; x < p.width;) {
            size_t above = 0, run = 1;
            if (y > 0)
                while (x + above < p.width && above < 258 && line[x + above] == line[x + above - p.width]) ++above;
            while (x + run < p.width && run < 259 && line[x + run] == line[x]) ++run;
            if (above >= 3 && above >= run) {
                out += char(0xFF);
                out += char(above - 3);
                x += above;
            } else if (run >= 4) {
                out += char(0xFD);
                out += char(run - 4);
                out += char(line[x]);
                x += run;
            } else {
                if (line[x] >= 0xF8) out += char(0xF8);
                out += char(line[x]);
                ++x;
            }
        }
    }
    return out;
}

}  // namespace

bool picture_to_pms(const std::string& bytes, const std::string& output) {
    IndexedPicture picture;
    if (!read_indexed(bytes, "BMP", picture) || picture.width == 0 || picture.height == 0 || picture.width > kMaxSide ||
        picture.height > kMaxSide)
        return false;
    std::string palette = picture.palette;
    palette.resize(768, '\0');
    std::string out = "PM";
    put16(out, 1);        // version
    put16(out, kHeader);  // header size
    out += char(8);       // bits per pixel
    out += '\0';          // no alpha
    out += '\0';          // sprite flag
    out.append(7, '\0');  // palette bank, reserved
    put32(out, 0);        // x
    put32(out, 0);        // y
    put32(out, uint32_t(picture.width));
    put32(out, uint32_t(picture.height));
    put32(out, uint32_t(kHeader + palette.size()));  // pixel data
    put32(out, uint32_t(kHeader));                   // palette
    put32(out, 0);                                   // no comment
    out.resize(kHeader, '\0');
    return write_file(output, out + palette + pack8(picture));
}

bool pms_to_bmp(const std::string& bytes, const std::string& output) {
    const std::optional<Rgb> picture = pms_picture(bytes);
    return picture && write_bmp(output, *picture);
}

std::optional<Rgb> pms_picture(const std::string& bytes) {
    if (bytes.size() < kHeader || bytes[0] != 'P' || bytes[1] != 'M') return std::nullopt;
    const unsigned bpp = uint8_t(bytes[6]);
    const uint32_t width = get32(bytes, 24), height = get32(bytes, 28);
    const uint32_t dataAt = get32(bytes, 32), extraAt = get32(bytes, 36);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    if (size_t(width) * height > kMaxPixels || dataAt < 40 || dataAt >= bytes.size()) return std::nullopt;
    const size_t want = size_t(width) * height;
    // The picture is made once its pixels are all there.
    if (bpp == 8) {
        if (extraAt < 40 || extraAt > bytes.size() || bytes.size() - extraAt < 768) return std::nullopt;
        std::vector<uint8_t> pixels;
        if (!unpack8(Stream(bytes, dataAt), width, want, pixels)) return std::nullopt;
        Rgb picture{int(width), int(height)};
        const auto* pal = reinterpret_cast<const uint8_t*>(bytes.data()) + extraAt;
        for (size_t i = 0; i < want; ++i) {
            const uint8_t* c = pal + 3 * pixels[i];
            picture.set(int(i % width), int(i / width), c[0], c[1], c[2]);
        }
        return picture;
    }
    if (bpp == 16) {
        // The alpha plane, when there is one, is not kept: the target has none.
        std::vector<uint16_t> pixels;
        if (!unpack16(Stream(bytes, dataAt), width, want, pixels)) return std::nullopt;
        Rgb picture{int(width), int(height)};
        for (size_t i = 0; i < want; ++i) {
            const unsigned v = pixels[i];
            picture.set(int(i % width), int(i / width), uint8_t((v >> 11 & 31) * 255 / 31),
                        uint8_t((v >> 5 & 63) * 255 / 63), uint8_t((v & 31) * 255 / 31));
        }
        return picture;
    }
    return std::nullopt;
}

}  // namespace tmmisc
