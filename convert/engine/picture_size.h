#pragma once
// The pixel count of a picture from its header alone, before anything decodes it: how the
// batch keeps huge pictures from all being converted at once.
#include <cstdint>
#include <optional>
#include <string>

namespace tram::engine {

// Width x height of a PNG, JPEG, GIF, BMP or PNM file; nullopt for other or damaged files.
std::optional<uint64_t> picture_pixels(const std::string& path);

// What converting the file may take in memory, in bytes: from its pixel count when the
// header tells it, else from its size.
uint64_t conversion_memory(const std::string& path);

}  // namespace tram::engine
