#include "convert/routes/route_video_args.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "convert/engine/paths.h"

namespace tram {
namespace {

std::string numbered(const std::string& stem, int n, const std::string& extension) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", n);
    return stem + digits + extension;
}

}  // namespace

tmavi::AviOptions avi_to_mpeg_options(const MpegAviSettings& avi) {
    // A stored value beyond an int stays out of range: the companion refuses it.
    auto whole = [](uint32_t v) { return int(std::min<uint32_t>(v, INT_MAX)); };
    tmavi::AviOptions o;
    o.videoOnly = avi.video_only != 0;
    // A width of 0 keeps the AVI's size, whatever the height says.
    if (avi.width != 0) {
        o.width = whole(avi.width);
        o.height = whole(avi.height);
    }
    o.ignoreErrors = avi.ignore_avi_errors != 0;
    o.layer = whole(avi.layer);
    o.vbv = whole(avi.vbv_buffer);
    if (avi.audio_bitrate != 0 && !avi.video_only) o.audioBitRate = whole(avi.audio_bitrate);
    // The MMX setting has no bearing here: the libraries pick their own instruction sets.
    return o;
}

std::string avi_soundtrack_path(const std::string& targetFolder, const std::string& source) {
    return paths::join(targetFolder, paths::base_name(source) + ".wav");
}

std::string decoded_frame_path(const std::string& folder, int n) {
    return paths::join(folder, numbered("Tramorine", n, ".ppm"));
}

std::string frame_target_path(const std::string& target, int m) {
    paths::PathParts p = paths::split(target);
    return paths::join(p.folder, numbered(p.base, m, p.extension));
}

std::string frame_display_name(const std::string& target, int m) {
    paths::PathParts p = paths::split(target);
    return numbered(p.base, m, p.extension);
}

}  // namespace tram
