#pragma once
// Operations of libTmrle.so that the converter calls. Utah RLE and Wavefront RLA.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmrle {

// Both operations take the converter's vector "-o ", target path, input path (no program
// name) with its count 3, then the input and the output path they work on. 0 = written.
// Operation 2: a netpbm picture (PPM, PGM, PBM) to Utah RLE.
int op2(char** argv, int argc, const char* inputPath, const char* outputPath);
// Operation 3: Utah RLE to Wavefront RLA.
int op3(char** argv, int argc, const char* inputPath, const char* outputPath);

// Why the last operation failed ("" after a success), for the batch's diagnostics.
const char* last_error();

}  // namespace tmrle
