#pragma once
// Operations of libTmmp3.so that the converter calls. WAV (and every sound FFmpeg decodes) to MP3.
#include "common/argvector.h"
#include "common/progress.h"

namespace tmmp3 {

// Operation 1: main window, current-file progress bar, argc, argv with the switches
// "-S", "-t", "-h", "-a", "-b", "--tt", "--ta", "--tl", "--tc", "-s", "--no-id3v1".
// The last two elements are the sound source and the MP3 target. "-s" gives the MP3's sample
// rate in kHz (the source's header already gives the source's); "-a" mixes down to mono;
// "-t" leaves out the LAME/Info tag. The source's tags and cover are carried as ID3v2.4
// (with an ID3v1 tag unless "--no-id3v1"); a typed tag replaces only its own field. The
// current-file bar gets command 40 with a percentage.
// Result 1 = written, 0 = failure (nothing written, an existing target kept).
int op1(tram::ProgressWindow* mainWindow, tram::ProgressWindow* fileBar, int argc, char** argv);

// Why the last op1 failed ("" after a success).
const char* last_error();
// What the last op1 that succeeded had to pass over (a cut source), "" when nothing.
const char* last_warning();
// The source's tag fields the last op1 could not carry, comma-separated ("" when none).
const char* last_dropped();

}  // namespace tmmp3
