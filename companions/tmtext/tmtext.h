#pragma once
// Operations of libTmtext.so that the converter calls. Text line-ending conversion.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmtext {

// Operation 1: writes "<targetFolder>/<base name>.txt" with code 1 = CR (Macintosh),
// 2 = CR LF (MS-DOS), 3 = LF (Unix). 0 = written.
int op1(const char* sourcePath, const char* targetFolder, int code);

}  // namespace tmtext
