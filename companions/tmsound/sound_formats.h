#pragma once
// The sound files Tmsound reads and writes, one row per extension: the SoX handler that
// does the work and, for files that carry no header, the layout both sides assume.
#include <string>

namespace tmsound {

struct SoundFormat {
    const char* extension;  // lower case, without the dot
    const char* soxType;    // SoX format handler
    unsigned bits;          // forced sample size, 0 = the handler's choice
    bool signedPcm;         // forced encoding for "raw" (signed integer PCM)
    // Headerless files store neither rate nor channels: they are read at SoX's own
    // assumption for such data (8000 Hz, mono), and written with the source's own.
    // 0 = the file has a header.
    double rate;
    unsigned channels;
};

// The row for a path's extension (any case; ".aif", ".aiff", ".aifc" ... are AIFF), or
// nullptr when Tmsound does not know it.
const SoundFormat* sound_format_for(const std::string& path);

}  // namespace tmsound
