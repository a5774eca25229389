#pragma once
// The seam between the video routes and what they call: Tmmpegd, Tmavi and the imaging
// conversion of each decoded frame. The routes call only this interface, so their tests
// can record the calls.
#include <string>

#include "companions/common/argvector.h"
#include "companions/common/progress.h"
#include "convert/batch_host.h"
#include "convert/batch_state.h"
#include "settings/settings.h"

namespace tram {

class VideoCompanions {
public:
    virtual ~VideoCompanions() = default;
    // Tmmpegd 1: the number of "Tramorine%04d.ppm" frames written in target's folder.
    virtual int decodeMpeg(const std::string& target, const std::string& mpeg, ProgressWindow* progress) = 0;
    // Tmavi 1 and 2: 0 = written.
    virtual int aviToMpeg(const std::string& avi, const std::string& target, ArgVector& args) = 0;
    virtual int aviSoundtrack(const std::string& avi, const std::string& wav) = 0;
    // The imaging-library conversion without progress reporting; 1 = written. In
    // single-target mode it writes target from the whole SelectionList.
    virtual int imaging(BatchState& state, const Settings& settings, BatchHost& host,
                        const std::string& targetFolder, const std::string& source,
                        const std::string& target) = 0;
    // Why the last call failed, in the callee's words ("" when it said nothing).
    virtual std::string lastError() const = 0;
};

// Tmmpegd, Tmavi and imaging_convert.
VideoCompanions& real_video_companions();

}  // namespace tram
