// The MPEG encoder of the imaging route: Tmmpeg's operation 1, from the media module.
#include "convert/media_companions.h"
#include "convert/mpeg_param.h"

namespace tram {
namespace {

class TmmpegEncoder : public MpegEncoder {
public:
    int encode(const std::string& parameterFile, const std::string& targetPath) override {
        const MediaCompanions* m = media_companions();
        // Without the module, or built without libTmmpeg, no film is written.
        if (!m || !m->tmmpeg.op1) return 1;
        return m->tmmpeg.op1(parameterFile.c_str(), targetPath.c_str());
    }
};

}  // namespace

MpegEncoder& tmmpeg_encoder() {
    static TmmpegEncoder encoder;
    return encoder;
}

}  // namespace tram
