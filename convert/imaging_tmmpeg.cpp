// The MPEG encoder of the imaging route: Tmmpeg's operation 1.
#include "convert/mpeg_param.h"

#ifdef TM_HAVE_TMMPEG
#include "tmmpeg/tmmpeg.h"
#endif

namespace tram {
namespace {

class TmmpegEncoder : public MpegEncoder {
public:
    int encode(const std::string& parameterFile, const std::string& targetPath) override {
#ifdef TM_HAVE_TMMPEG
        return tmmpeg::op1(parameterFile.c_str(), targetPath.c_str());
#else
        (void)parameterFile;
        (void)targetPath;
        return 1;  // built without libTmmpeg: no film is written
#endif
    }
};

}  // namespace

MpegEncoder& tmmpeg_encoder() {
    static TmmpegEncoder encoder;
    return encoder;
}

}  // namespace tram
