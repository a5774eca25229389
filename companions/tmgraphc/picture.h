#pragma once
// The in-memory picture every Tmgraphc conversion passes through: 8-bit RGB, with the kind
// of netpbm file it came from or is meant for. Reading and writing the netpbm formats.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tmgraphc {

enum class Kind { Bit, Grey, Colour };  // PBM, PGM, PPM

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0, height = 0;
    Kind kind = Kind::Colour;
    std::vector<Rgb> pixels;  // row by row from the top

    Picture() = default;
    Picture(int w, int h, Kind k = Kind::Colour) : width(w), height(h), kind(k), pixels(size_t(w) * size_t(h)) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Pictures larger than this are refused: no legacy format comes near it, and a corrupt
// header must not make us allocate gigabytes.
inline constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Reads P1 to P7 (PAM with tuple types GRAYSCALE, BLACKANDWHITE, RGB and their _ALPHA
// forms). nullopt with *error on anything else or on a short file.
std::optional<Picture> read_pnm(const std::string& bytes, std::string* error);
// P4, P5 or P6 after the kind.
std::string write_pnm(const Picture& picture, Kind kind);

uint8_t luminance(const Rgb& c);
// The picture cut or padded (with white) to exactly width × height, from the top left.
Picture fit(const Picture& picture, int width, int height);

}  // namespace tmgraphc
