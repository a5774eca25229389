#pragma once
// Why a file of a format Tramorine reads gave no picture or sound: its decoder failed. One
// text for every reader, so the user tells a damaged file from a format Tramorine lacks.
#include <string>

namespace tram {

inline std::string damaged_text(const std::string& why) { return "the file is damaged or truncated (" + why + ")"; }

}  // namespace tram
