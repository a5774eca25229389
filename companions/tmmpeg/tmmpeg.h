#pragma once
// Tmmpeg: MPEG encoding from numbered frames.
#include <string>

#include "common/result.h"

namespace tmmpeg {

// Encodes the frames that the parameter file names (its size, rate, quantiser matrices
// and frame names) into the target.
tram::WriteResult encode_from_parameters(const std::string& parameterFile, const std::string& target);

}  // namespace tmmpeg
