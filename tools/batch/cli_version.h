#pragma once
// The text of --version: the program's version and those of the libraries it converts with.
#include <string>

namespace tram::cli {

std::string version_text();

}  // namespace tram::cli
