#pragma once
// Operations of libTmhdf.so that the converter calls. HDF.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmhdf {

// Operation 1: argc 3, argv "Tramorine", input JPEG path, output HDF path. 0 = written.
int op1(int argc, char** argv);
// Operation 2: argc 3, argv "Tramorine", HDF path, name pattern "file#.jpg".
// Returns the number of JPEG files written.
int op2(int argc, char** argv);

}  // namespace tmhdf
