#pragma once
// Tmhdf: pictures into and out of HDF files.
#include <string>

#include "common/result.h"

namespace tmhdf {

// An HDF file that holds the one JPEG picture (an existing file is replaced on success).
tram::WriteResult jpeg_to_hdf(const std::string& jpeg, const std::string& hdf);

// Every JPEG picture of the HDF file, written to the pattern with its "#" replaced by the
// picture's number in the file (1, 2, ...); a pattern without a folder names files in the
// current folder. A file without JPEG pictures gives its raster images (8-bit with
// palette, 24-bit) the same way, as PPM pictures under those names (readers go by the
// content). The count of pictures written; the error says why none were, or why the
// writing stopped after some.
tram::CountResult hdf_to_pictures(const std::string& hdf, const std::string& pattern);

}  // namespace tmhdf
