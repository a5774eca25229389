#include "convert/routes/route_sound_companions.h"

#include <sstream>

#include "convert/routes/companion_error.h"
#include "convert/routes/media_companions.h"

namespace tram {
namespace {

std::vector<std::string> split_fields(const char* text) {
    std::vector<std::string> fields;
    std::stringstream in(text ? text : "");
    for (std::string field; std::getline(in, field, ',');)
        if (!field.empty()) fields.push_back(field);
    return fields;
}

class RealSoundCompanions final : public SoundCompanions {
public:
    WriteResult toWav(ProgressWindow* progress, const tmaudio::WavRequest& request) override {
        warning_.clear();
        dropped_.clear();
        return tmaudio::mpeg_audio_to_wav(request, progress);
    }
    tmsound::SoundResult convertSound(const tmsound::ConvertRequest& request) override {
        warning_.clear();
        dropped_.clear();
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmsound.convert_sound(request);
    }
    WriteResult modToMidi(const std::string& installFolder, const std::string& mod, const std::string& midi) override {
        warning_.clear();
        dropped_.clear();
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return WriteResult::failed(why);
        return m->tmsound.mod_to_midi(installFolder, mod, midi);
    }
    WriteResult j6sToUl(const std::string& j6s, const std::string& ul) override {
        warning_.clear();
        dropped_.clear();
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return WriteResult::failed(why);
        return m->tmsound.j6s_to_ul(j6s, ul);
    }
    int encodeMp3(ProgressWindow* mainWindow, ProgressWindow* fileBar, ArgVector& args) override {
        warning_.clear();
        dropped_.clear();
        const MediaCompanions* m = media_companions(&error_.text);
        if (!m) return 1;
        const int result = error_.keep([&] { return m->tmmp3.op1(mainWindow, fileBar, args.count(), args.argv()); },
                                       m->tmmp3.last_error);
        warning_ = m->tmmp3.last_warning();
        dropped_ = split_fields(m->tmmp3.last_dropped());
        return result;
    }
    tmsound::SoundResult encodeSound(ProgressWindow* fileBar, const std::string& source, const std::string& target,
                                     const tmsound::EncodeOptions& options) override {
        warning_.clear();
        dropped_.clear();
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmsound.encode_sound(source, target, options, fileBar);
    }
    tmsound::SoundResult carryTags(const std::string& source, const std::string& target) override {
        warning_.clear();
        dropped_.clear();
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmsound.carry_tags(source, target);
    }
    WriteResult convertText(const std::string& source, const std::string& targetFolder,
                            tmtext::LineEnding ending) override {
        warning_.clear();
        dropped_.clear();
        return tmtext::convert_line_endings(source, targetFolder, ending);
    }
    std::string lastError() const override { return error_.text; }
    std::string lastWarning() const override { return warning_; }
    std::vector<std::string> lastDropped() const override { return dropped_; }

private:
    CompanionError error_;
    std::string warning_;
    std::vector<std::string> dropped_;
};

}  // namespace

SoundCompanions& real_sound_companions() {
    static RealSoundCompanions companions;
    return companions;
}

}  // namespace tram
