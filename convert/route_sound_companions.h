#pragma once
// The seam between the sound, MP3, MPEG-audio and text routes and their companion
// libraries: the routes call only this interface, so their tests can record the calls.
// Every result is the companion's own (Tmmp3: 1 = written; the others: 0 = written).
#include <string>
#include <vector>

#include "companions/common/argvector.h"
#include "companions/common/progress.h"
#include "tmsound/tmsound.h"

namespace tram {

class SoundCompanions {
public:
    virtual ~SoundCompanions() = default;
    virtual int toWav(ProgressWindow* progress, ArgVector& args) = 0;                 // Tmaudio
    virtual int convertSound(ArgVector& args) = 0;                                    // Tmsound 1
    virtual int modToMidi(const std::string& installFolder, const std::string& mod,
                          const std::string& midi) = 0;                               // Tmsound 2
    virtual int j6sToUl(const std::string& j6s, const std::string& ul) = 0;           // Tmsound 4
    virtual int encodeMp3(ProgressWindow* mainWindow, ProgressWindow* fileBar, ArgVector& args) = 0;  // Tmmp3 1
    virtual int encodeSound(ProgressWindow* fileBar, const std::string& source, const std::string& target,
                            const tmsound::EncodeOptions& options) = 0;                    // Tmsound, compressed
    virtual int carryTags(const std::string& source, const std::string& target) = 0;    // Tmsound, tags only
    virtual int convertText(const std::string& source, const std::string& targetFolder, int code) = 0;  // Tmtext 1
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
