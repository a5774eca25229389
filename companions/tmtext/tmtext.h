#pragma once
// Operations of libTmtext.so that the converter calls. Text line-ending conversion.
#include "common/argvector.h"
#include "common/progress.h"

#include <string>

namespace tmtext {

// Operation 1: writes "<targetFolder>/<base name>.txt" with code 1 = CR (Macintosh),
// 2 = CR LF (MS-DOS), 3 = LF (Unix). 0 = written.
// The source is never written over before the whole target exists: a source that is its
// own target is replaced only on success. 1 = not written (bad code, unreadable source).
int op1(const char* sourcePath, const char* targetFolder, int code);

// The path op1 writes: "<targetFolder>/<base name of sourcePath>.txt".
std::string target_path(const char* sourcePath, const char* targetFolder);

}  // namespace tmtext
