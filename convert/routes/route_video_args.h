#pragma once
// Pure builders of the video routes: the Tmavi options and the names of the decoded MPEG
// frames and of the targets made from them.
#include <string>

#include "tmavi/avi_args.h"
#include "settings/settings.h"

namespace tram {

// The AVI settings as Tmavi's options; the audio bit rate only for a film with sound.
tmavi::AviOptions avi_to_mpeg_options(const MpegAviSettings& avi);

// "<target folder>/<source base>.wav": the soundtrack of an AVI.
std::string avi_soundtrack_path(const std::string& targetFolder, const std::string& source);

// "<folder>/Tramorine%04d.ppm": decoded frame n in a folder.
std::string decoded_frame_path(const std::string& folder, int n);

// "<target folder>/<target base>%04d<target extension>": the target of frame m.
std::string frame_target_path(const std::string& target, int m);

// "<target base>%04d<target extension>": frame m's target as the ProgressDialog shows it.
std::string frame_display_name(const std::string& target, int m);

}  // namespace tram
