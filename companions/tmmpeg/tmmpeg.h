#pragma once
// Operations of libTmmpeg.so that the converter calls. MPEG encoding from numbered frames.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmmpeg {

// Operation 1: encodes the frames that the parameter file names into the target. 0 = written.
int op1(const char* parameterFile, const char* targetPath);
// Why the last operation failed, "" after a success.
const char* last_error();

}  // namespace tmmpeg
