#pragma once
// Operations of libTmsound.so that the converter calls. Sound conversion (formats from the extensions).
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/result.h"

namespace tmsound {

// One sound file to another, the formats by the extensions.
struct ConvertRequest {
    std::string source;
    std::string target;
};
// A tracker module to MIDI with the instrument map of the installation folder.
tram::WriteResult mod_to_midi(const std::string& installFolder, const std::string& mod, const std::string& midi);
// Ricoh J6S sound (G.721 ADPCM after the camera's 172-byte header) to a ".ul" work file:
// 8000 Hz mono mu-law without header.
tram::WriteResult j6s_to_ul(const std::string& j6s, const std::string& ul);

// The settings of the four compressed targets of encode_sound; each takes only its own.
struct EncodeOptions {
    int flacLevel = 5;   // 0 (fastest) to 12 (smallest)
    int flacBits = 0;    // 16 or 24; 0 = the source's (24 for more than 16)
    int opusKbps = 128;  // 6 to 510
    bool opusVbr = true;
    double vorbisQuality = 5;  // -1 to 10
    int aacKbps = 192;         // 16 to 512
    bool carryTags = true;     // the source's tags and cover into the target
};

// What convert_sound, encode_sound and carry_tags hand back: done, or why not; the source's
// tag fields the target holds no place for ("cover", "replayGain" ...); and what a call that
// succeeded had to pass over (a cut source), "" when nothing.
struct SoundResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> dropped;
    std::string warning;
    explicit operator bool() const { return ok; }
};

// Source to a ".flac", ".opus", ".ogg" (Vorbis) or ".m4a" (AAC) target, the codec by the
// target's extension, the source's tags along. The current-file bar gets command 40 with a
// percentage. On failure nothing is left and an existing target is kept.
SoundResult encode_sound(const std::string& source, const std::string& target, const EncodeOptions& options = {},
                         tram::ProgressWindow* bar = nullptr);

// The source's tags into target, a sound file already written (by another companion); the
// target is replaced only once tagged whole. ok also when there was nothing to carry or the
// target's kind holds no tags (dropped names them then).
SoundResult carry_tags(const std::string& source, const std::string& target);

// The request's source written as its target by SoX (FFmpeg decoding what SoX cannot); the
// source's tags follow into the targets that hold them. On failure nothing is left and an
// existing target is kept.
SoundResult convert_sound(const ConvertRequest& request);

}  // namespace tmsound
