#pragma once
// Operations of libTmavi.so that the converter calls. AVI to MPEG and AVI soundtrack to WAV.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmavi {

// Operation 1: argc and argv with the switches "-n", "-c", "-e", "-l", "-y", "-x". 0 = written.
int op1(const char* aviPath, const char* targetPath, int argc, char** argv);
// Operation 2: the soundtrack of the AVI as WAV. 0 = written.
int op2(const char* aviPath, const char* wavPath);
// Why the last operation failed, "" after a success.
const char* last_error();

}  // namespace tmavi
