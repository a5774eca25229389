#pragma once
// Format identification: the reading route, format code and writing route of a path, by
// extension and, for a few shared extensions, by the first bytes of the file.
#include <cstdint>
#include <string>

#include "catalogue/formats.h"

namespace tram {

// Index of "MIF - Magick Image File Format" in the image TargetList: an AVI source read
// while it is selected has SourceRoute 7.
inline constexpr int kAviMifTargetIndex = list_position(FormatId::Mif);

// targetListIndex: current selection of the TargetList (matters only for ".avi").
// Sniffing opens the file read-only and closes it before returning; only regular files
// are opened (anything else counts as unopenable).
SourceRoute classify_source(const std::string& path, int targetListIndex);
FormatCode source_format_code(const std::string& path);
// The two codes matter only for ".mpg" and ".yuv". Looks at the extension only.
TargetRoute classify_target(const std::string& targetPath, FormatCode sourceCode, FormatCode targetCode);
bool is_convertible(SourceRoute source, TargetRoute target);

}  // namespace tram
