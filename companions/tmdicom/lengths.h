#pragma once
// Inside Tmdicom only: the element lengths a file declares, checked against its size before
// GDCM reads it. GDCM allocates (and clears) whatever length an element declares, and pads
// pixel data that a cut file lacks; a declared length beyond the end of the file is damage.
#include <string>

namespace tmdicom::detail {

// Why the file's elements cannot be what they declare ("" when every length it could follow
// fits in the file, or the walk met a layout it leaves to GDCM).
std::string overlong_element(const std::string& path);

}  // namespace tmdicom::detail
