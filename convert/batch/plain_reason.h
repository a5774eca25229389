#pragma once
// How the front ends word what the libraries said: the reason a file was not written
// without the companion's name, the library's source location or the path the line
// already names; the library's own words stay as the detail.
#include <string>

namespace tram {

// reason as a user reads it beside source ("the file is damaged or truncated (improper
// image header)" of "Tmgraph: /x/bad.png: the file is ... @ error/png.c/ReadPNG/123").
std::string plain_reason(const std::string& reason, const std::string& source);

}  // namespace tram
