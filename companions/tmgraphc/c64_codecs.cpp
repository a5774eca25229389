// Koala Paint and Doodle, the two common Commodore 64 bitmap formats: a two-byte load
// address, then the bitmap in 8 × 8 cells and the colour memories.
#include <algorithm>
#include <map>

#include "tmgraphc/c64.h"
#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

using namespace c64;

// Koala: bitmap (8000), screen memory (1000), colour memory (1000), background (1).
constexpr size_t kKoalaBody = 8000 + 1000 + 1000 + 1;
constexpr uint8_t kKoalaLoad[2] = {0x00, 0x60};
// Files copied off their disks keep the rest of the last disk block: a tail that is no
// picture, up to a block of 254 bytes.
constexpr size_t kBlockTail = 254;

const uint8_t* koala_body(const std::string& bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    // Any load address: $6000 is the usual one, $4400 and others occur.
    if (bytes.size() >= kKoalaBody + 2 && bytes.size() <= kKoalaBody + 2 + kBlockTail) return b + 2;
    if (bytes.size() == kKoalaBody) return b;  // saved without its load address
    return nullptr;
}

}  // namespace

std::optional<Picture> read_koala(const std::string& bytes, std::string* error) {
    const uint8_t* body = koala_body(bytes);
    if (!body) {
        if (error) *error = "a Koala picture is 10001 bytes long, or 10003 to 10257 with its load address";
        return std::nullopt;
    }
    const uint8_t* bitmap = body;
    const uint8_t* screen = body + 8000;
    const uint8_t* colour = body + 9000;
    const int background = body[10000] & 15;
    Picture p(kWidth, kHeight);
    for (int cy = 0; cy < 25; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            const int cell = cy * 40 + cx;
            const int colours[4] = {background, screen[cell] >> 4, screen[cell] & 15, colour[cell] & 15};
            for (int r = 0; r < 8; ++r) {
                const uint8_t row = bitmap[bitmap_offset(cx, cy, r)];
                for (int px = 0; px < 4; ++px) {
                    const Rgb c = kPalette[size_t(colours[(row >> (6 - 2 * px)) & 3])];
                    p.at(cx * 8 + px * 2, cy * 8 + r) = c;
                    p.at(cx * 8 + px * 2 + 1, cy * 8 + r) = c;
                }
            }
        }
    return p;
}

// Every double-wide pixel takes the nearest palette colour; the background is the most
// common colour; each cell keeps its three most common other colours and maps the rest
// to the nearest of its four.
std::optional<std::string> write_koala(const Picture& source, std::string*) {
    const Picture pic = fit(source, kWidth, kHeight);
    std::vector<int> index(size_t(160) * kHeight);
    std::array<int, 16> total{};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 160; ++x) ++total[size_t(index[size_t(y) * 160 + size_t(x)] = nearest(pic.at(x * 2, y)))];
    const int background = int(std::max_element(total.begin(), total.end()) - total.begin());

    std::string out(2 + kKoalaBody, '\0');
    out[0] = char(kKoalaLoad[0]);
    out[1] = char(kKoalaLoad[1]);
    auto* body = reinterpret_cast<uint8_t*>(out.data()) + 2;
    for (int cy = 0; cy < 25; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            std::array<int, 16> count{};
            for (int r = 0; r < 8; ++r)
                for (int px = 0; px < 4; ++px) ++count[size_t(index[size_t(cy * 8 + r) * 160 + size_t(cx * 4 + px)])];
            count[size_t(background)] = 0;
            int chosen[4] = {background, background, background, background};
            for (int k = 1; k < 4; ++k) {
                auto best = std::max_element(count.begin(), count.end());
                if (*best == 0) break;
                chosen[k] = int(best - count.begin());
                *best = 0;
            }
            const int cell = cy * 40 + cx;
            body[8000 + cell] = uint8_t(chosen[1] << 4 | chosen[2]);
            body[9000 + cell] = uint8_t(chosen[3]);
            for (int r = 0; r < 8; ++r) {
                uint8_t row = 0;
                for (int px = 0; px < 4; ++px) {
                    const int want = index[size_t(cy * 8 + r) * 160 + size_t(cx * 4 + px)];
                    int code = 0;
                    long bestDistance = -1;
                    for (int k = 0; k < 4; ++k) {
                        const Rgb a = kPalette[size_t(want)], b = kPalette[size_t(chosen[k])];
                        long d = (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
                        if (bestDistance < 0 || d < bestDistance) {
                            bestDistance = d;
                            code = k;
                        }
                    }
                    row = uint8_t(row | code << (6 - 2 * px));
                }
                body[bitmap_offset(cx, cy, r)] = row;
            }
        }
    body[10000] = uint8_t(background);
    return out;
}

// Doodle: screen memory (1024, of which 1000 are used), then the bitmap. A set bit takes
// the high nibble of its cell's screen byte, a clear bit the low nibble.
std::optional<Picture> read_doodle(const std::string& bytes, std::string* error) {
    if (bytes.size() < 2 + 1024 + 8000 || bytes.size() > 2 + 1024 + 8192 + 256) {
        if (error) *error = "a Doodle picture is 9218 bytes long";
        return std::nullopt;
    }
    const auto* screen = reinterpret_cast<const uint8_t*>(bytes.data()) + 2;
    const uint8_t* bitmap = screen + 1024;
    Picture p(kWidth, kHeight);
    for (int cy = 0; cy < 25; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            const uint8_t s = screen[cy * 40 + cx];
            for (int r = 0; r < 8; ++r) {
                const uint8_t row = bitmap[bitmap_offset(cx, cy, r)];
                for (int b = 0; b < 8; ++b)
                    p.at(cx * 8 + b, cy * 8 + r) = kPalette[size_t((row & (0x80 >> b)) ? s >> 4 : s & 15)];
            }
        }
    return p;
}

}  // namespace tmgraphc

namespace tmgraphc {
namespace {

// What an FLI picture holds: eight screen memories, one per pixel line of a cell row, and
// for multicolour the colour memory and the background of every line.
struct FliLayout {
    size_t size;        // file length with its load address
    size_t background;  // offset of 200 line backgrounds, 0: none (black)
    size_t colour;      // offset of the colour memory, 0: none (hires)
    size_t screens;     // offset of the eight screen memories (1024 bytes apart)
    size_t bitmap;      // offset of the bitmap
};

// FLI (background table at $3b00), FLI Designer ($3c00, with or without its unused tail),
// AFLI (hires, $4000).
constexpr FliLayout kFli[] = {
    {2 + 256 + 1024 + 8192 + 8000, 2, 2 + 256, 2 + 256 + 1024, 2 + 256 + 1024 + 8192},
    {2 + 1024 + 8192 + 8000, 0, 2, 2 + 1024, 2 + 1024 + 8192},
    {2 + 1024 + 8192 + 8192, 0, 2, 2 + 1024, 2 + 1024 + 8192},
};
constexpr FliLayout kAfli[] = {
    {2 + 8192 + 8000, 0, 0, 2, 2 + 8192},
    {2 + 8192 + 8192, 0, 0, 2, 2 + 8192},
};

template <size_t N>
const FliLayout* layout_for(const std::string& bytes, const FliLayout (&table)[N]) {
    for (const FliLayout& l : table)
        if (bytes.size() == l.size) return &l;
    return nullptr;
}

Picture decode_fli(const std::string& bytes, const FliLayout& l) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    Picture p(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* screen = b + l.screens + size_t(y % 8) * 1024;
        const int background = l.background ? b[l.background + size_t(y)] & 15 : 0;
        for (int cx = 0; cx < 40; ++cx) {
            const int cell = (y / 8) * 40 + cx;
            const uint8_t row = b[l.bitmap + size_t(bitmap_offset(cx, y / 8, y % 8))];
            if (!l.colour) {  // hires: a set bit takes the high nibble
                for (int bit = 0; bit < 8; ++bit)
                    p.at(cx * 8 + bit, y) =
                        kPalette[size_t((row & (0x80 >> bit)) ? screen[cell] >> 4 : screen[cell] & 15)];
                continue;
            }
            const int colours[4] = {background, screen[cell] >> 4, screen[cell] & 15, b[l.colour + size_t(cell)] & 15};
            for (int px = 0; px < 4; ++px) {
                const Rgb c = kPalette[size_t(colours[(row >> (6 - 2 * px)) & 3])];
                p.at(cx * 8 + px * 2, y) = c;
                p.at(cx * 8 + px * 2 + 1, y) = c;
            }
        }
    }
    return p;
}

}  // namespace

std::optional<Picture> read_fli(const std::string& bytes, std::string* error) {
    const FliLayout* l = layout_for(bytes, kFli);
    if (!l) {
        if (error) *error = "an FLI picture is 17474, 17218 or 17410 bytes long";
        return std::nullopt;
    }
    return decode_fli(bytes, *l);
}

std::optional<Picture> read_afli(const std::string& bytes, std::string* error) {
    const FliLayout* l = layout_for(bytes, kAfli);
    if (!l) {
        if (error) *error = "an AFLI picture is 16194 or 16386 bytes long";
        return std::nullopt;
    }
    return decode_fli(bytes, *l);
}

}  // namespace tmgraphc
