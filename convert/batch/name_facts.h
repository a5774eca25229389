#pragma once
// The facts of a file that a naming pattern may use: picture size and date taken from its
// metadata (exiv2), tags from its sound container (TagLib), else the file's time.
#include <string>

#include "convert/batch/name_pattern.h"

namespace tram {

NameFacts read_name_facts(const std::string& path);

}  // namespace tram
