#include "convert/routes/route_video_companions.h"

#include "convert/routes/imaging.h"
#include "convert/routes/media_companions.h"

namespace tram {
namespace {

class RealVideoCompanions final : public VideoCompanions {
public:
    CountResult decodeMpeg(const std::string& mpeg, const std::string& folder, ProgressWindow* progress) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {0, why};
        return m->tmmpegd.mpeg_to_frames(mpeg, folder, progress);
    }
    WriteResult aviToMpeg(const std::string& avi, const std::string& target,
                          const tmavi::AviOptions& options) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return WriteResult::failed(why);
        return m->tmavi.avi_to_mpeg(avi, target, options);
    }
    WriteResult aviSoundtrack(const std::string& avi, const std::string& wav) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return WriteResult::failed(why);
        return m->tmavi.soundtrack_to_wav(avi, wav);
    }
    WriteResult imaging(BatchState& state, const Settings& settings, BatchHost& host, const std::string& targetFolder,
                        const std::string& source, const std::string& target) override {
        ImagingRoute route{state, settings, host, targetFolder, nullptr, {}, {}};
        const int result = imaging_convert(route, source, target, false);
        return result == 1 ? WriteResult::written() : WriteResult::failed(route.reason);
    }
};

}  // namespace

VideoCompanions& real_video_companions() {
    static RealVideoCompanions companions;
    return companions;
}

}  // namespace tram
