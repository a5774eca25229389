#pragma once
// The pixel count of a picture from its header alone, before anything decodes it: how the
// batch keeps huge pictures from all being converted at once.
#include <cstdint>
#include <optional>
#include <string>

namespace tram::engine {

// Width x height of a PNG, JPEG, GIF, BMP, PNM or TIFF file; nullopt for other or damaged files.
std::optional<uint64_t> picture_pixels(const std::string& path);

// Whether the file is a JPEG, PNG or TIFF, the kinds a huge picture is decoded of by bands.
bool band_decoded(const std::string& path);

// What converting the file may take in memory, in bytes: from its pixel count when the
// header tells it, else from its size. bandTarget: the batch's target and settings are
// ones the band writers serve, so a huge JPEG, PNG or TIFF needs a few bands, not its
// whole picture (common/big_picture.h).
uint64_t conversion_memory(const std::string& path, bool bandTarget = false);

}  // namespace tram::engine
