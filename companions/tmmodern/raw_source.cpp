// Camera raw files, developed by Tmraw (LibRaw) with the white balance as shot.
#include "tmmodern/codecs.h"
#include "tmraw/tmraw.h"

namespace tmmodern {

ReadResult read_raw_file(const std::string& path, const ReadOptions& options) {
    ReadResult result;
    tmraw::DevelopSettings settings;
    settings.bits = options.rawBits == 8 ? 8 : 16;
    settings.cameraWhiteBalance = options.cameraWhiteBalance;
    tmraw::Developed developed;
    const tmraw::RawResult rc = tmraw::develop_file(path, settings, &developed);
    if (!rc) {
        result.error = rc.outcome == tmraw::Outcome::Unknown ? "it is no camera raw file that LibRaw knows"
                                                             : "it cannot be developed: " + rc.error;
        return result;
    }
    Picture& picture = result.picture;
    picture.width = developed.width;
    picture.height = developed.height;
    picture.bits = developed.bits;
    Frame frame;
    frame.samples.assign(developed.rgb.begin(), developed.rgb.end());
    picture.frames.push_back(std::move(frame));
    // LibRaw gives no EXIF block to carry on: the file's camera data stays behind.
    result.dropped.push_back("exif");
    result.ok = true;
    return result;
}

}  // namespace tmmodern
