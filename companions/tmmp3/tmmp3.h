#pragma once
// Operations of libTmmp3.so that the converter calls. WAV (and every sound FFmpeg decodes) to MP3.
#include <string>
#include <vector>

#include "common/progress.h"

namespace tmmp3 {

// One sound file to an MP3, and how.
struct Mp3Request {
    std::string source, target;
    int bitrate = 128;        // kbit/s
    double outRateKhz = 0;    // the MP3's sample rate; 0 = the source's
    bool disableTag = false;  // leave out the LAME/Info tag
    bool highQuality = false;
    bool mono = false;  // mix down to one channel
    bool id3v1 = true;  // an ID3v1 tag beside the ID3v2.4 one
    // Typed tags, each in place of the source's field; "" keeps the source's.
    std::string title, artist, album, comment;
};

// Written, or why not; the source's tag fields the MP3 holds no place for; and what an
// encoding that succeeded had to pass over (a cut source), "" when nothing.
struct Mp3Result {
    bool ok = false;
    std::string error;
    std::vector<std::string> dropped;
    std::string warning;
    explicit operator bool() const { return ok; }
};

// The request's source encoded by LAME; the source's tags and cover are carried as ID3v2.4.
// The current-file bar gets command 40 with a percentage. On failure nothing is written and
// an existing target is kept.
Mp3Result encode(const Mp3Request& request, tram::ProgressWindow* fileBar = nullptr);

}  // namespace tmmp3
