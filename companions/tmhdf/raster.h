#pragma once
// Raster images of an HDF file read through HDF4's raster interfaces: 8-bit images with
// their palette (run-length or other compression) and 24-bit images, interlaced or not.
#include <cstdint>
#include <string>

namespace tmhdf {

// Writes every raster image of hdf as a PPM picture named by pattern with its "#" (at
// hash) replaced by the image's number (1, 2 ...): 8-bit images first, then 24-bit ones.
// largestRecord is the length of the file's longest record (see layout_sound).
// Returns the number written; why says what went wrong when it is 0 or a write failed.
int write_rasters(const std::string& hdf, const std::string& pattern, size_t hash, uint64_t largestRecord,
                  std::string& why);

}  // namespace tmhdf
