// Pictor / PC Paint pictures (the colour .pic kind): a 17-byte little-endian header (magic
// 0x1234, size, offset, plane info, palette flag 0xFF, video mode, palette type and size),
// the palette, then the pixels bottom row first, either raw or in run-length blocks. Planar
// pictures hold each bit plane whole, one after another.
#include <algorithm>
#include <array>
#include <cstdint>

#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

class Bytes {
public:
    explicit Bytes(const std::string& s) : b_(reinterpret_cast<const uint8_t*>(s.data())), n_(s.size()) {}
    bool has(size_t at, size_t count) const { return at <= n_ && n_ - at >= count; }
    uint8_t u8(size_t at) const { return b_[at]; }
    unsigned u16(size_t at) const { return unsigned(b_[at] | b_[at + 1] << 8); }
    size_t size() const { return n_; }

private:
    const uint8_t* b_;
    size_t n_;
};

// The IBM adapters' sixteen colours, and the sixty-four of an EGA colour byte (rgbRGB).
Rgb ibm16(int i) {
    if (i == 6) return {0xAA, 0x55, 0x00};  // brown
    const uint8_t hi = (i & 8) ? 0x55 : 0x00;
    return {uint8_t(((i & 4) ? 0xAA : 0) + hi), uint8_t(((i & 2) ? 0xAA : 0) + hi), uint8_t(((i & 1) ? 0xAA : 0) + hi)};
}
Rgb ega64(int v) {
    auto level = [v](int primary, int secondary) {
        return uint8_t(((v >> primary) & 1) * 0xAA + ((v >> secondary) & 1) * 0x55);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

constexpr unsigned kVgaPalette = 4, kEgaPalette = 3;

// The colours of the pixel values 0 .. count-1: from the file's palette where it has one,
// else the adapters' defaults (black and white, the CGA's second palette, the sixteen).
std::vector<Rgb> palette(const Bytes& in, unsigned type, size_t at, size_t size, int count) {
    std::vector<Rgb> p(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (count == 2)
            p[size_t(i)] = i ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        else if (count == 4)
            p[size_t(i)] = ibm16(i == 0 ? 0 : 9 + 2 * i);  // black, cyan, magenta, white
        else if (count == 16)
            p[size_t(i)] = ibm16(i);
        else
            p[size_t(i)] = {uint8_t(i * 255 / (count - 1)), uint8_t(i * 255 / (count - 1)),
                            uint8_t(i * 255 / (count - 1))};
    }
    if (type == kVgaPalette)
        for (int i = 0; i < count && size_t(i) * 3 + 2 < size; ++i) {
            auto six = [&](int c) {
                return uint8_t(std::min(63, int(in.u8(at + size_t(i) * 3 + size_t(c)))) * 255 / 63);
            };
            p[size_t(i)] = {six(0), six(1), six(2)};
        }
    else if (type == kEgaPalette && count <= 16)
        for (int i = 0; i < count && size_t(i) < size; ++i) p[size_t(i)] = ega64(in.u8(at + size_t(i)) & 63);
    return p;
}

// The pixel data: raw when the block count is 0, else that many blocks of (block length
// with its 5-byte head, unpacked length, marker byte, data). In the data the marker opens
// a run: a count byte (0: a 16-bit count follows), then the byte to repeat.
bool unpack(const Bytes& in, size_t at, size_t need, std::vector<uint8_t>& out, std::string* error) {
    if (!in.has(at, 2)) return fail(error, "the Pictor picture ends before its pixels");
    const unsigned blocks = in.u16(at);
    at += 2;
    out.clear();
    if (blocks == 0) {
        if (!in.has(at, need)) return fail(error, "the Pictor picture is shorter than its header says");
        for (size_t i = 0; i < need; ++i) out.push_back(in.u8(at + i));
        return true;
    }
    for (unsigned k = 0; k < blocks && out.size() < need; ++k) {
        if (!in.has(at, 5)) return fail(error, "a Pictor block lies outside the file");
        const size_t length = in.u16(at), unpacked = in.u16(at + 2);
        const uint8_t marker = in.u8(at + 4);
        if (length < 5 || !in.has(at, length)) return fail(error, "a Pictor block lies outside the file");
        const size_t end = at + length, limit = std::min(need, out.size() + unpacked);
        for (size_t p = at + 5; p < end && out.size() < limit;) {
            const uint8_t v = in.u8(p++);
            if (v != marker) {
                out.push_back(v);
                continue;
            }
            if (p >= end) return fail(error, "a Pictor run is cut off");
            size_t run = in.u8(p++);
            if (run == 0) {
                if (p + 2 > end) return fail(error, "a Pictor run is cut off");
                run = in.u16(p);
                p += 2;
            }
            if (p >= end) return fail(error, "a Pictor run is cut off");
            const uint8_t value = in.u8(p++);
            out.insert(out.end(), std::min(run, limit - out.size()), value);
        }
        at = end;
    }
    if (out.size() < need) return fail(error, "the Pictor picture holds fewer pixels than its header says");
    return true;
}

}  // namespace

std::optional<Picture> read_pictor_pic(const std::string& bytes, std::string* error) {
    const Bytes in(bytes);
    if (!in.has(0, 17) || in.u16(0) != 0x1234) return fail(error, "it is not a Pictor picture"), std::nullopt;
    if (in.u8(11) != 0xFF) return fail(error, "only Pictor pictures of PC Paint 2 and later can be read"), std::nullopt;
    const unsigned width = in.u16(2), height = in.u16(4);
    const int bits = in.u8(10) & 15, planes = (in.u8(10) >> 4) + 1;
    const unsigned paletteType = in.u16(13);
    const size_t paletteSize = in.u16(15);
    if (width == 0 || height == 0 || (long long)width * height > kMaxPixels)
        return fail(error, "the Pictor picture's size is not valid"), std::nullopt;
    const bool planar = planes > 1;
    if ((planar && (bits != 1 || planes > 4)) || (!planar && bits != 1 && bits != 2 && bits != 4 && bits != 8))
        return fail(error, "the Pictor picture's pixel layout is not known"), std::nullopt;
    if (!in.has(17, paletteSize)) return fail(error, "the Pictor palette lies outside the file"), std::nullopt;

    const size_t rowBytes = planar ? (size_t(width) + 7) / 8 : (size_t(width) * size_t(bits) + 7) / 8;
    const size_t planeBytes = rowBytes * height;
    std::vector<uint8_t> data;
    if (!unpack(in, 17 + paletteSize, planeBytes * size_t(planes), data, error)) return std::nullopt;

    const int colours = 1 << (planar ? planes : bits);
    const std::vector<Rgb> colour = palette(in, paletteType, 17, paletteSize, colours);
    Picture p(static_cast<int>(width), static_cast<int>(height));
    for (unsigned row = 0; row < height; ++row) {
        const size_t line = size_t(row) * rowBytes;
        for (unsigned x = 0; x < width; ++x) {
            int v = 0;
            if (planar) {
                for (int k = 0; k < planes; ++k)
                    v |= ((data[size_t(k) * planeBytes + line + x / 8] >> (7 - x % 8)) & 1) << k;
            } else {
                const size_t bit = size_t(x) * size_t(bits);
                v = (data[line + bit / 8] >> (8 - bits - int(bit % 8))) & (colours - 1);
            }
            p.at(int(x), int(height - 1 - row)) = colour[size_t(v)];
        }
    }
    return p;
}

}  // namespace tmgraphc
