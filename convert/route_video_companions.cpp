#include "convert/route_video_companions.h"

#include "convert/companion_error.h"
#include "convert/imaging.h"
#include "tmavi/tmavi.h"
#include "tmmpegd/tmmpegd.h"

namespace tram {
namespace {

class RealVideoCompanions final : public VideoCompanions {
public:
    int decodeMpeg(const std::string& target, const std::string& mpeg, ProgressWindow* progress) override {
        return error_.keep([&] { return tmmpegd::op1(target.c_str(), mpeg.c_str(), progress); }, tmmpegd::last_error);
    }
    int aviToMpeg(const std::string& avi, const std::string& target, ArgVector& args) override {
        return error_.keep([&] { return tmavi::op1(avi.c_str(), target.c_str(), args.count(), args.argv()); },
                           tmavi::last_error);
    }
    int aviSoundtrack(const std::string& avi, const std::string& wav) override {
        return error_.keep([&] { return tmavi::op2(avi.c_str(), wav.c_str()); }, tmavi::last_error);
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
