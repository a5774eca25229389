#pragma once
// Operations of libTmhdf.so that the converter calls. HDF.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmhdf {

// Operation 1: argc 3, argv "Tramorine", input JPEG path, output HDF path. The output
// holds that one picture (an existing file is replaced). 0 = written.
int op1(int argc, char** argv);
// Operation 2: argc 3, argv "Tramorine", HDF path, name pattern. Every JPEG picture of
// the HDF file is written to the pattern with its "#" replaced by the picture's number in
// the file (1, 2, ...); a pattern without a folder names files in the current folder.
// A file without JPEG pictures gives its raster images (8-bit with palette, 24-bit) the
// same way, as PPM pictures under those names (readers go by the content).
// Returns the number of pictures written (0 on failure).
int op2(int argc, char** argv);

// Why the last operation failed ("" after a success), for the batch's diagnostics.
const char* last_error();

}  // namespace tmhdf
