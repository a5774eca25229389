#pragma once
// A picture's size, depth and frame count from its headers, and its first frame scaled
// to fit a box, through the imaging library that the batch reads it with.
#include <cstdint>
#include <string>

namespace tram::preview {

struct PictureLimits {
    int box = 480;                         // the frame is scaled to fit box x box
    std::uint64_t maxPixels = 40'000'000;  // larger pictures are decoded reduced or refused
};

// Where the depth comes from: the file's header, or (for an intermediate that the batch
// wrote in a format of its own choosing) the colours the pixels use.
enum class DepthFrom { Header, Colours };

struct PictureSummary {
    int width = 0, height = 0, depth = 0, frames = 0;
};

enum class PictureResult { Made, Unreadable, TooLarge };

// Writes the first frame of source, scaled, as a PNG file to png. Unreadable and TooLarge
// leave *why set (the imaging library's reason, or the refusal); TooLarge still fills the
// size from the header.
PictureResult make_picture_preview(const std::string& source, const std::string& png, const PictureLimits& limits,
                                   PictureSummary* summary, std::string* why, DepthFrom depthFrom = DepthFrom::Header);

}  // namespace tram::preview
