#include "convert/route_video_args.h"

#include <cstdio>

#include "convert/paths.h"

namespace tram {
namespace {

std::string numbered(const std::string& stem, int n, const std::string& extension) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", n);
    return stem + digits + extension;
}

}  // namespace

ArgVector avi_to_mpeg_args(const MpegAviSettings& avi, const std::string& source,
                           const std::string& target) {
    ArgVector args{"Tramorine"};
    if (avi.video_only) args.push("-n");
    if (avi.width != 0) {
        args.push("-c");
        args.push(std::to_string(avi.width));
        args.push(std::to_string(avi.height));
    }
    if (avi.ignore_avi_errors) args.push("-e");
    args.push("-l");
    args.push(std::to_string(avi.layer));
    args.push("-y");
    args.push(std::to_string(avi.vbv_buffer));
    if (avi.audio_bitrate != 0 && !avi.video_only) {
        args.push("-b");
        args.push(std::to_string(avi.audio_bitrate));
    }
    if (avi.ignore_mmx) args.push("-x");
    args.push(source);
    args.push(target);
    return args;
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
