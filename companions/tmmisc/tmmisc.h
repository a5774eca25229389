#pragma once
// Operations of libTmmisc.so that the converter calls. Home-computer and vendor formats, metafiles, FLC frames.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmmisc {

// Operation 1: formats from the extensions. Non-zero = success.
int op1(const char* inputPath, const char* outputPath);
// Operation 3: opens a Windows metafile; returns a handle (nullptr on failure) that the
// metafile renderer of the route draws. Its type is defined by the metafile unit.
void* op3(tram::ProgressWindow* mainWindow, const char* wmfPath);
// Operation 5: argc 3, argv "Tramorine", FLC source path, target path. Returns the number
// of numbered PPM frames written in the temporary folder.
int op5(int argc, char** argv);

}  // namespace tmmisc
