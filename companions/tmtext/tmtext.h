#pragma once
// Tmtext: text line-ending conversion.
#include <string>

#include "common/result.h"

namespace tmtext {

// The ending every line of the target gets.
enum class LineEnding { Cr = 1, CrLf = 2, Lf = 3 };  // Macintosh, MS-DOS, Unix

// Writes target_path(source, targetFolder) with every CR, LF or CR LF of the source made
// the ending asked for. The source is never written over before the whole target exists:
// a source that is its own target is replaced only on success.
tram::WriteResult convert_line_endings(const std::string& source, const std::string& targetFolder, LineEnding ending);

// The path it writes: "<targetFolder>/<base name of source>.txt".
std::string target_path(const std::string& source, const std::string& targetFolder);

}  // namespace tmtext
