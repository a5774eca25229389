// The MPEG encoder of the imaging route: Tmmpeg, from the media module.
#include "convert/routes/media_companions.h"
#include "convert/routes/mpeg_param.h"

namespace tram {
namespace {

class TmmpegEncoder : public MpegEncoder {
public:
    int encode(const std::string& parameterFile, const std::string& targetPath) override {
        const MediaCompanions* m = media_companions();
        // Without the module, or built without libTmmpeg, no film is written.
        if (!m || !m->tmmpeg.encode_from_parameters) return 1;
        return m->tmmpeg.encode_from_parameters(parameterFile, targetPath).ok ? 0 : 1;
    }
};

}  // namespace

MpegEncoder& tmmpeg_encoder() {
    static TmmpegEncoder encoder;
    return encoder;
}

}  // namespace tram
