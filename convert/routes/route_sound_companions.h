#pragma once
// The seam between the sound, MP3, MPEG-audio and text routes and their companion
// libraries: the routes call only this interface, so their tests can record the calls.
// Each call hands back its result with its reason.
#include <string>
#include <vector>

#include "companions/common/progress.h"
#include "companions/common/result.h"
#include "tmaudio/tmaudio.h"
#include "tmmp3/tmmp3.h"
#include "tmsound/tmsound.h"
#include "tmtext/tmtext.h"

namespace tram {

class SoundCompanions {
public:
    virtual ~SoundCompanions() = default;
    virtual WriteResult toWav(ProgressWindow* progress, const tmaudio::WavRequest& request) = 0;  // Tmaudio
    virtual tmsound::SoundResult convertSound(const tmsound::ConvertRequest& request) = 0;        // Tmsound
    virtual WriteResult modToMidi(const std::string& installFolder, const std::string& mod,
                                  const std::string& midi) = 0;                                         // Tmsound
    virtual WriteResult j6sToUl(const std::string& j6s, const std::string& ul) = 0;                     // Tmsound
    virtual tmmp3::Mp3Result encodeMp3(ProgressWindow* fileBar, const tmmp3::Mp3Request& request) = 0;  // Tmmp3
    // The compressed targets, and tags into a file already written: the result with its
    // reason and what the target could not hold.
    virtual tmsound::SoundResult encodeSound(ProgressWindow* fileBar, const std::string& source,
                                             const std::string& target, const tmsound::EncodeOptions& options) = 0;
    virtual tmsound::SoundResult carryTags(const std::string& source, const std::string& target) = 0;
    virtual WriteResult convertText(const std::string& source, const std::string& targetFolder,
                                    tmtext::LineEnding ending) = 0;  // Tmtext
};

// The real libraries.
SoundCompanions& real_sound_companions();

}  // namespace tram
