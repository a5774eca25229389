#pragma once
// The seam between the video routes and what they call: Tmmpegd, Tmavi and the imaging
// conversion of each decoded frame. The routes call only this interface, so their tests
// can record the calls. Every call hands back its result with the reason.
#include <string>

#include "companions/common/progress.h"
#include "companions/common/result.h"
#include "convert/batch/batch_host.h"
#include "convert/batch/batch_state.h"
#include "settings/settings.h"
#include "tmavi/avi_args.h"

namespace tram {

class VideoCompanions {
public:
    virtual ~VideoCompanions() = default;
    // Tmmpegd: the number of "Tramorine%04d.ppm" frames written in folder.
    virtual CountResult decodeMpeg(const std::string& mpeg, const std::string& folder, ProgressWindow* progress) = 0;
    // Tmavi.
    virtual WriteResult aviToMpeg(const std::string& avi, const std::string& target,
                                  const tmavi::AviOptions& options) = 0;
    virtual WriteResult aviSoundtrack(const std::string& avi, const std::string& wav) = 0;
    // The imaging-library conversion without progress reporting. In single-target mode it
    // writes target from the whole SelectionList.
    virtual WriteResult imaging(BatchState& state, const Settings& settings, BatchHost& host,
                                const std::string& targetFolder, const std::string& source,
                                const std::string& target) = 0;
};

// Tmmpegd, Tmavi and imaging_convert.
VideoCompanions& real_video_companions();

}  // namespace tram
