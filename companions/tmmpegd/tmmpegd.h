#pragma once
// Operations of libTmmpegd.so that the converter calls. MPEG video decoding.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmmpegd {

// Operation 1: decodes the MPEG source into "Tramorine%04d.ppm" (from 0) in the folder of
// the target path. Returns the number of frames written, 0 = none.
int op1(const char* targetPath, const char* mpegPath, tram::ProgressWindow* progress);
// Why the last operation wrote no frame, "" after a success.
const char* last_error();

}  // namespace tmmpegd
