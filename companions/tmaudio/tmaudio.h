#pragma once
// Tmaudio: MPEG audio (MP1, MP2, MP3, DALET) to WAV.
#include <string>

#include "common/progress.h"
#include "common/result.h"

namespace tmaudio {

// What the WAV keeps of the stream's channels: both mixed into one, stereo, only the left
// or the right one, or the stream's own.
enum class Channels { Mix, Stereo, Left, Right, Source };

struct WavRequest {
    std::string source;  // the MPEG audio file
    std::string wav;     // the WAV to write; nothing is left behind on failure
    long rate = 0;       // samples per second; 0 = the stream's own, another rate is resampled
    Channels channels = Channels::Mix;
};

// Writes 16-bit PCM. The file's progress goes to the window as command 40.
tram::WriteResult mpeg_audio_to_wav(const WavRequest& request, tram::ProgressWindow* progress);

}  // namespace tmaudio
