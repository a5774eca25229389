#pragma once
// Tmavi: AVI to MPEG, and an AVI's soundtrack to WAV.
#include <string>

#include "common/result.h"
#include "tmavi/avi_args.h"

namespace tmavi {

// The AVI as an MPEG-1 program stream with the options' size, layer and buffer. The
// result's error is empty after a success, notes on the way (a soundtrack left out) aside.
tram::WriteResult avi_to_mpeg(const std::string& avi, const std::string& mpeg, const AviOptions& options);
// The soundtrack of the AVI as WAV.
tram::WriteResult soundtrack_to_wav(const std::string& avi, const std::string& wav);

}  // namespace tmavi
