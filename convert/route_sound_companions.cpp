#include "convert/route_sound_companions.h"

#include "tmaudio/tmaudio.h"
#include "tmmp3/tmmp3.h"
#include "tmsound/tmsound.h"
#include "tmtext/tmtext.h"

namespace tram {
namespace {

class RealSoundCompanions final : public SoundCompanions {
public:
    int toWav(ProgressWindow* progress, ArgVector& args) override {
        return keep(tmaudio::toWAV(progress, args.count(), args.argv()), tmaudio::last_error());
    }
    int convertSound(ArgVector& args) override {
        return keep(tmsound::op1(args.count(), args.argv()), tmsound::last_error());
    }
    int modToMidi(const std::string& installFolder, const std::string& mod, const std::string& midi) override {
        return keep(tmsound::op2(installFolder.c_str(), mod.c_str(), midi.c_str()), "");
    }
    int j6sToUl(const std::string& j6s, const std::string& ul) override {
        return keep(tmsound::op4(j6s.c_str(), ul.c_str()), "");
    }
    int encodeMp3(ProgressWindow* mainWindow, ProgressWindow* fileBar, ArgVector& args) override {
        return keep(tmmp3::op1(mainWindow, fileBar, args.count(), args.argv()), tmmp3::last_error());
    }
    int convertText(const std::string& source, const std::string& targetFolder, int code) override {
        return keep(tmtext::op1(source.c_str(), targetFolder.c_str(), code), "");
    }
    std::string lastError() const override { return error_; }

private:
    int keep(int result, const char* error) {
        error_ = error ? error : "";
        return result;
    }
    std::string error_;
};

}  // namespace

SoundCompanions& real_sound_companions() {
    static RealSoundCompanions companions;
    return companions;
}

}  // namespace tram
