#pragma once
// The argument vectors of the sound and MP3 routes and the MPEG-audio request, built from the Settings and
// the session choices of the option dialogs. Pure functions: the order is the contract.
#include <cstdint>
#include <string>

#include "convert/batch/session_options.h"
#include "settings/settings.h"
#include "tmaudio/tmaudio.h"
#include "tmmp3/tmmp3.h"
#include "tmsound/tmsound.h"

namespace tram {

// MP3/samplesPerSec holds the bits of a float in kHz: written as a decimal number without
// trailing zeros ("16", "22.05", "44.1", "48").
std::string mp3_rate_text(uint32_t floatBits);

// What Tmaudio decodes an MPEG audio file to: the rate of the WAV settings and their
// channels, or the one channel the session chose.
tmaudio::WavRequest wav_decode_request(const WavSettings& wav, const SessionOptions& session,
                                       const std::string& outputPath, const std::string& displaySource);

// What Tmmp3 encodes: the MP3 settings, the tags typed in the session, source and target.
tmmp3::Mp3Request mp3_encode_request(const Mp3Settings& mp3, const SessionOptions& session, const std::string& source,
                                     const std::string& target);

// The settings of the FLAC, Opus, Vorbis and AAC targets.
tmsound::EncodeOptions sound_encode_options(const Settings& settings);

}  // namespace tram
