#include "convert/route_video_companions.h"

#include "convert/companion_error.h"
#include "convert/imaging.h"
#include "convert/media_companions.h"

namespace tram {
namespace {

class RealVideoCompanions final : public VideoCompanions {
public:
    int decodeMpeg(const std::string& target, const std::string& mpeg, ProgressWindow* progress) override {
        const MediaCompanions* m = media_companions(&error_.text);
        if (!m) return 1;
        return error_.keep([&] { return m->tmmpegd.op1(target.c_str(), mpeg.c_str(), progress); },
                           m->tmmpegd.last_error);
    }
    int aviToMpeg(const std::string& avi, const std::string& target, ArgVector& args) override {
        const MediaCompanions* m = media_companions(&error_.text);
        if (!m) return 1;
        return error_.keep([&] { return m->tmavi.op1(avi.c_str(), target.c_str(), args.count(), args.argv()); },
                           m->tmavi.last_error);
    }
    int aviSoundtrack(const std::string& avi, const std::string& wav) override {
        const MediaCompanions* m = media_companions(&error_.text);
        if (!m) return 1;
        return error_.keep([&] { return m->tmavi.op2(avi.c_str(), wav.c_str()); }, m->tmavi.last_error);
    }
    int imaging(BatchState& state, const Settings& settings, BatchHost& host,
                const std::string& targetFolder, const std::string& source,
                const std::string& target) override {
        ImagingRoute route{state, settings, host, targetFolder, nullptr, {}, {}};
        int result = imaging_convert(route, source, target, false);
        error_.text = route.reason;
        return result;
    }
    std::string lastError() const override { return error_.text; }

private:
    CompanionError error_;
};

}  // namespace

VideoCompanions& real_video_companions() {
    static RealVideoCompanions companions;
    return companions;
}

}  // namespace tram
