#pragma once
// A picture a reader of ours decoded, handed on in memory: one byte per sample, rows from
// the top, channels interleaved (1 grey, 3 RGB, 4 RGBA). depth is the bits per sample the
// source holds (1 for black and white, whose samples are 0 or 255; else 8). A picture
// decoded by bands may be of 16 bits: two bytes a sample, in the machine's order.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tram {

struct DecodedPicture {
    int width = 0, height = 0;
    int channels = 3;
    int depth = 8;
    std::vector<uint8_t> pixels;
    std::string comment;  // the source's comment or title, when it has one
    // Of a camera picture decoded by bands: its EXIF (from its TIFF header), ICC and XMP,
    // and its orientation as stored (1..8, 0 none), for the route to turn and keep as it
    // does for the pictures it reads itself.
    std::string exif, icc, xmp;
    int orientation = 0;

    std::size_t sampleCount() const { return std::size_t(width) * std::size_t(height) * std::size_t(channels); }
    bool valid() const {
        return width > 0 && height > 0 && (channels == 1 || channels == 3 || channels == 4) &&
               (depth == 1 || depth == 8 || depth == 16) && pixels.size() == sampleCount() * (depth == 16 ? 2 : 1);
    }
};

// A decode call's outcome: the picture, or why there is none.
struct DecodeResult {
    std::optional<DecodedPicture> picture;
    std::string error;

    explicit operator bool() const { return picture.has_value(); }
    static DecodeResult decoded(DecodedPicture p) { return {std::move(p), {}}; }
    static DecodeResult failed(std::string why) { return {std::nullopt, std::move(why)}; }
};

}  // namespace tram
