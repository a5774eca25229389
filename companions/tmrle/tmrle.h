#pragma once
// Operations of libTmrle.so that the converter calls. Utah RLE and Wavefront RLA.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmrle {

// Operation 2: PPM to Utah RLE; argv "-o ", target path, input path (no program name).
int op2(int argc, char** argv);
// Operation 3: Utah RLE to Wavefront RLA; argc 3, input path, output path.
int op3(int argc, const char* inputPath, const char* outputPath);

}  // namespace tmrle
