#pragma once
// Operations of libTmaudio.so that the converter calls. MPEG audio (MP1, MP2, MP3, DALET) to WAV.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmaudio {

// toWAV: progress window, argc, argv with the switches "-b", "-s", "-c", "-l", "-r", "-p".
// 0 = written.
int toWAV(tram::ProgressWindow* progress, int argc, char** argv);

}  // namespace tmaudio
