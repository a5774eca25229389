#include "convert/routes/route_sound_companions.h"

#include "convert/routes/media_companions.h"

namespace tram {
namespace {

class RealSoundCompanions final : public SoundCompanions {
public:
    WriteResult toWav(ProgressWindow* progress, const tmaudio::WavRequest& request) override {
        return tmaudio::mpeg_audio_to_wav(request, progress);
    }
    tmsound::SoundResult convertSound(const tmsound::ConvertRequest& request) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmsound.convert_sound(request);
    }
    WriteResult modToMidi(const std::string& installFolder, const std::string& mod, const std::string& midi) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return WriteResult::failed(why);
        return m->tmsound.mod_to_midi(installFolder, mod, midi);
    }
    WriteResult j6sToUl(const std::string& j6s, const std::string& ul) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return WriteResult::failed(why);
        return m->tmsound.j6s_to_ul(j6s, ul);
    }
    tmmp3::Mp3Result encodeMp3(ProgressWindow* fileBar, const tmmp3::Mp3Request& request) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmmp3.encode(request, fileBar);
    }
    tmsound::SoundResult encodeSound(ProgressWindow* fileBar, const std::string& source, const std::string& target,
                                     const tmsound::EncodeOptions& options) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmsound.encode_sound(source, target, options, fileBar);
    }
    tmsound::SoundResult carryTags(const std::string& source, const std::string& target) override {
        std::string why;
        const MediaCompanions* m = media_companions(&why);
        if (!m) return {false, why, {}, {}};
        return m->tmsound.carry_tags(source, target);
    }
    WriteResult convertText(const std::string& source, const std::string& targetFolder,
                            tmtext::LineEnding ending) override {
        return tmtext::convert_line_endings(source, targetFolder, ending);
    }
};

}  // namespace

SoundCompanions& real_sound_companions() {
    static RealSoundCompanions companions;
    return companions;
}

}  // namespace tram
