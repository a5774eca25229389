#pragma once
// Operations of libTmmp3.so that the converter calls. WAV to MP3.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmmp3 {

// Operation 1: main window, current-file progress bar, argc, argv with the switches
// "-S", "-t", "-h", "-a", "-b", "--tt", "--ta", "--tl", "--tc", "-s".
// Result 0 means failure.
int op1(tram::ProgressWindow* mainWindow, tram::ProgressWindow* fileBar, int argc, char** argv);

}  // namespace tmmp3
