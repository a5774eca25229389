#pragma once
// Operations of libTmaudio.so that the converter calls. MPEG audio (MP1, MP2, MP3, DALET) to WAV.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmaudio {

// toWAV: progress window, argc, argv with the switches "-b", "-s", "-c", "-l", "-r", "-k"
// (the source's own channels; without any of "-c", "-l", "-r", "-k" both are mixed), "-p".
// Writes 16-bit PCM: "-s" rate (0 = the stream's own; another rate is resampled), "-c"
// stereo, else mono mixed from both channels, "-l"/"-r" only the left or right channel;
// "-p" output path, source path. The MPEG stream fixes its own bit rate, so "-b" is
// accepted without effect on PCM output. The file's progress goes to the window as
// command 40. 0 = written; nothing is left behind on failure.
int toWAV(tram::ProgressWindow* progress, int argc, char** argv);

// Why the last toWAV failed ("" after a success).
const char* last_error();

}  // namespace tmaudio
