#pragma once
// Format identification: the reading route, format code and writing route of a path, by
// extension and, for a few shared extensions, by the first bytes of the file.
#include <cstdint>
#include <string>

namespace tram {

using SourceRoute = uint8_t;  // 255: cannot be read
using TargetRoute = uint8_t;  // 255: nothing writes it
using FormatCode = uint8_t;   // 255: unlisted
inline constexpr uint8_t kUnlisted = 255;

// Index of "MIF - Magick Image File Format" in the image TargetList: an AVI source read
// while it is selected has SourceRoute 7.
inline constexpr int kAviMifTargetIndex = 29;

// targetListIndex: current selection of the TargetList (matters only for ".avi").
// Sniffing opens the file read-only and closes it before returning; only regular files
// are opened (anything else counts as unopenable).
SourceRoute classify_source(const std::string& path, int targetListIndex);
FormatCode source_format_code(const std::string& path);
// The two codes matter only for ".mpg" and ".yuv". Looks at the extension only.
TargetRoute classify_target(const std::string& targetPath, FormatCode sourceCode, FormatCode targetCode);
bool is_convertible(SourceRoute source, TargetRoute target);

}  // namespace tram
