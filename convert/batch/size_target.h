#pragma once
// A size target for lossy targets ("at most 300K"): the highest quality whose file fits,
// found by a bounded search on the quality, then, when even the lowest quality is too
// big, by making the picture smaller step by step. Nothing is compressed further than the
// size needs: the quality the Settings give is kept when its file fits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "convert/batch/batch_state.h"

namespace tram {

// Every lossy target whose writer takes a quality, by the target's extension. A writer
// with a quality option adds one line here and calls fit_to_size at its write.
struct QualityOption {
    const char* extension;  // lower case, with the dot
    const char* format;     // for messages
    int lowest;             // the search goes no lower: below it smaller pictures look better
    int highest;
    int first;  // the writer's own quality when the Settings give none (0)
};
inline constexpr QualityOption kQualityOptions[] = {
    {".jpg", "JPEG", 30, 100, 92},  {".jpeg", "JPEG", 30, 100, 92}, {".webp", "WebP", 30, 100, 80},
    {".avif", "AVIF", 30, 100, 60}, {".heic", "HEIC", 30, 100, 60}, {".jxl", "JPEG XL", 30, 100, 90},
};
// The row for a target path, or nullptr when its format takes no quality.
const QualityOption* quality_option(const std::string& target);

// "300K", "2M", "150000" (bytes; K is 1000 bytes, M 1000000), into bytes; nullopt when it
// is none of them. A file within 1000 bytes per K fits every reading of "KB".
std::optional<long long> parse_size(const std::string& text);
inline constexpr int kLeastMaxBytes = 1000;
inline constexpr long long kMostMaxBytes = 1000000000;
// 300000 -> "300K", 1500000 -> "1500K", 999 -> "999 bytes".
std::string size_text(long long bytes);

// What the search settled on for one file.
struct SizeChoice {
    bool applied = false;  // a size target applied to this file's target
    bool fits = false;
    int quality = 0;
    int percent = 100;  // of the picture's size; 100: not made smaller
    long long bytes = 0;
    int writes = 0;  // how many times the target was encoded
};

// The writer's side of the search: write the target at a quality (the size written, or
// nullopt when writing failed), and make the picture smaller by a factor (false when it
// cannot be).
struct SizeWriter {
    std::function<std::optional<long long>(int quality)> write;
    std::function<bool(double factor)> shrink;
};

// Writes path at the highest quality from start down to the row's lowest whose file is
// within maxBytes (or one whose file is within 3 % under it: one quality point more would
// change the size by about as much); then, at the lowest quality, smaller pictures until one fits. The file
// left at path is the one chosen (the last fitting write, else the smallest).
SizeChoice fit_to_size(const std::string& path, long long maxBytes, int start, const QualityOption& row,
                       const SizeWriter& writer);

// The choice a route's size search made for the current file, kept in the batch state
// for the driver (BatchState::sizeChoice); cleared before each file.
void note_size_choice(BatchState& state, const SizeChoice& choice);

}  // namespace tram
