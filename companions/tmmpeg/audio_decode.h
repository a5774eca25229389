#pragma once
// Sounds that SoX or a companion's own reader cannot decode (AIFC and WAV with A-law or
// mu-law, and other compressions) read through FFmpeg's libraries into a 16-bit PCM WAV
// work file.
#include <string>

namespace avkit {

// Decodes the first audio stream of source into wavPath (16-bit, the source's rate and
// channels). false with why set when the file holds no sound that FFmpeg decodes.
bool decode_to_wav(const std::string& source, const std::string& wavPath, std::string& why);

}  // namespace avkit
