#pragma once
// The source list of --files-from: one path per line, or NUL-separated (--null) for names
// that hold newlines. Nothing in a name is interpreted: no quoting, no trimming.
#include <istream>
#include <string>
#include <vector>

namespace tram::cli {

// Every non-empty entry, in order. A final entry without its separator counts.
std::vector<std::string> read_file_list(std::istream& in, bool nulSeparated);

}  // namespace tram::cli
