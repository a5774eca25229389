#pragma once
// Tmmpegd: MPEG video decoded into numbered pictures.
#include <string>

#include "common/progress.h"
#include "common/result.h"

namespace tmmpegd {

// Decodes the MPEG-1 or MPEG-2 film into "Tramorine%04d.ppm" (from 0) in folder ("" the
// current one), a damaged picture costing that picture only. The count of frames written;
// none, with the reason, when the film holds no picture that decodes. The file's progress
// goes to the window as command 40.
tram::CountResult mpeg_to_frames(const std::string& mpeg, const std::string& folder, tram::ProgressWindow* progress);

}  // namespace tmmpegd
