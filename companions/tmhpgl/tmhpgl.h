#pragma once
// Operations of libTmhpgl.so that the converter calls. HPGL plots.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmhpgl {

// Operation 1: argc 10, argv "Tramorine", source, "-d", dpi, "-r", rotation, "-f",
// output PBM path, "-m", "pbm". 0 = written.
int op1(int argc, char** argv);

// Why the last operation failed ("" after a success), for the batch's diagnostics.
const char* last_error();
// The time hp2xx may run before it is stopped (default two minutes).
void set_time_limit(int milliseconds);

}  // namespace tmhpgl
