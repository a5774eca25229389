#pragma once
// Tmavi: AVI to MPEG, and an AVI's soundtrack to WAV.
#include <string>

#include "common/result.h"
#include "tmavi/avi_args.h"

namespace tmavi {

// The AVI as an MPEG-1 program stream with the options' size, layer and buffer. After a
// success the result's error is empty, or says what the source lacked (its end cut off).
tram::WriteResult avi_to_mpeg(const std::string& avi, const std::string& mpeg, const AviOptions& options);
// The soundtrack of the AVI as WAV; a success tells a cut source as avi_to_mpeg does.
tram::WriteResult soundtrack_to_wav(const std::string& avi, const std::string& wav);

}  // namespace tmavi
