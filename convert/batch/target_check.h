#pragma once
// A cheap check of a file a route reports as written: it exists, is not empty, begins as
// its type's own reader expects and, where the header tells the length, is not cut short.
// Types without a signature pass on existence and size alone.
#include <string>

namespace tram {

// "" when the file at path looks like a complete file of its extension's type; otherwise
// why not, in the user's words ("it is empty", "it is not a complete PPM file").
std::string target_fault(const std::string& path);

}  // namespace tram
