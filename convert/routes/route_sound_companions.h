#pragma once
// The seam between the sound, MP3, MPEG-audio and text routes and their companion
// libraries: the routes call only this interface, so their tests can record the calls.
// Tmaudio and Tmtext hand back their result with its reason; for the others the result is
// the companion's own (Tmmp3: 1 = written; the others: 0 = written).
#include <string>
#include <vector>

#include "companions/common/argvector.h"
#include "companions/common/progress.h"
#include "companions/common/result.h"
#include "tmaudio/tmaudio.h"
#include "tmsound/tmsound.h"
#include "tmtext/tmtext.h"

namespace tram {

class SoundCompanions {
public:
    virtual ~SoundCompanions() = default;
    virtual WriteResult toWav(ProgressWindow* progress, const tmaudio::WavRequest& request) = 0;  // Tmaudio
    virtual tmsound::SoundResult convertSound(const tmsound::ConvertRequest& request) = 0;        // Tmsound
    virtual WriteResult modToMidi(const std::string& installFolder, const std::string& mod,
                                  const std::string& midi) = 0;                                       // Tmsound
    virtual WriteResult j6sToUl(const std::string& j6s, const std::string& ul) = 0;                   // Tmsound
    virtual int encodeMp3(ProgressWindow* mainWindow, ProgressWindow* fileBar, ArgVector& args) = 0;  // Tmmp3 1
    // The compressed targets, and tags into a file already written: the result with its
    // reason and what the target could not hold.
    virtual tmsound::SoundResult encodeSound(ProgressWindow* fileBar, const std::string& source,
                                             const std::string& target, const tmsound::EncodeOptions& options) = 0;
    virtual tmsound::SoundResult carryTags(const std::string& source, const std::string& target) = 0;
    virtual WriteResult convertText(const std::string& source, const std::string& targetFolder,
                                    tmtext::LineEnding ending) = 0;  // Tmtext
    // Why the last call failed, in the companion's words ("" when it said nothing).
    virtual std::string lastError() const = 0;
    // What the last call that succeeded had to pass over (a cut source), "" when nothing.
    virtual std::string lastWarning() const { return {}; }
    // The source's tag fields the last call that succeeded could not carry into its target.
    virtual std::vector<std::string> lastDropped() const { return {}; }
};

// The real libraries.
SoundCompanions& real_sound_companions();

}  // namespace tram
