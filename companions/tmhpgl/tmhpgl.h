#pragma once
// Operations of libTmhpgl.so that the converter calls. HPGL plots.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmhpgl {

// Operation 1: argc 10, argv "Tramorine", source, "-d", dpi, "-r", rotation, "-f",
// output PBM path, "-m", "pbm". 0 = written.
int op1(int argc, char** argv);

}  // namespace tmhpgl
