#include "convert/routes/route_sound_args.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tram {

std::string mp3_rate_text(uint32_t floatBits) {
    float khz = std::bit_cast<float>(floatBits);
    if (!std::isfinite(khz) || khz < 0) khz = 0;
    // Three decimals undo the float's rounding (22.05f is 22.0499992...).
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(khz));
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

tmaudio::WavRequest wav_decode_request(const WavSettings& wav, const SessionOptions& session,
                                       const std::string& outputPath, const std::string& displaySource) {
    // One channel wins over stereo, stereo over both mixed ("Mono"); with none of them
    // chosen the WAV keeps the channels of the source. The bit rate of the settings has no
    // bearing on PCM.
    using tmaudio::Channels;
    const Channels channels = session.wavLeftOnly    ? Channels::Left
                              : session.wavRightOnly ? Channels::Right
                              : wav.stereo           ? Channels::Stereo
                              : session.wavMono      ? Channels::Mix
                                                     : Channels::Source;
    return {displaySource, outputPath, long(wav.samplesPerSec), channels};
}

tmmp3::Mp3Request mp3_encode_request(const Mp3Settings& mp3, const SessionOptions& session, const std::string& source,
                                     const std::string& target) {
    tmmp3::Mp3Request r;
    r.source = source;
    r.target = target;
    r.disableTag = mp3.disable_vbr != 0;
    r.highQuality = mp3.high_quality != 0;
    r.mono = mp3.mono != 0;
    r.bitrate = static_cast<int>(mp3.bitsPerSample);
    r.title = session.mp3Title;
    r.artist = session.mp3Artist;
    r.album = session.mp3Album;
    r.comment = session.mp3Comment;
    // Through the text: the float's rounding undone (22.05f is 22.0499992...).
    r.outRateKhz = std::strtod(mp3_rate_text(mp3.samplesPerSec).c_str(), nullptr);
    return r;
}

tmsound::EncodeOptions sound_encode_options(const Settings& settings) {
    tmsound::EncodeOptions o;
    o.flacLevel = static_cast<int>(settings.flac.level);
    o.flacBits = static_cast<int>(settings.flac.bits);
    o.opusKbps = static_cast<int>(settings.opus.bitrate);
    o.opusVbr = settings.opus.vbr != 0;
    o.vorbisQuality = settings.vorbis.quality;
    o.aacKbps = static_cast<int>(settings.aac.bitrate);
    return o;
}

}  // namespace tram
