#pragma once
// Operations of libTmgraphc.so that the converter calls. Legacy picture formats to and from PBM, PGM, PPM and BMP.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmgraphc {

// Operation 1: formats from the extensions of the two paths. 0 = written.
int op1(const char* inputPath, const char* outputPath);
// Operation 35: argc 2, argv "-v", "-vrmlheader", 1, PPM path, VRML target path. 0 = written.
int op35(int argc, char** argv, int flag, const char* ppmPath, const char* targetPath);
// Operation 37: argc 2, argv "-3", "-c", PBM path, target path (ACE-128/64). 0 = written.
int op37(int argc, char** argv, const char* pbmPath, const char* targetPath);
// Operation 40: PBM path, target path, 1 (Palm PDB, 1 = compressed). 0 = written.
int op40(const char* pbmPath, const char* targetPath, int flag);

// Why the last operation failed ("" after a success), for the batch's diagnostics.
const char* last_error();
// The time a converter program may run before it is stopped (default two minutes).
void set_time_limit(int milliseconds);

}  // namespace tmgraphc
