#pragma once
// The layout of an HDF file checked before the library sees it.
#include <cstdint>
#include <string>

namespace tmhdf {

// Whether the data descriptors of the HDF file at path describe data that lies inside it
// and the version record fits its fixed size. The library trusts both: a longer version
// record overruns a buffer on its stack when it opens the file. why says what is wrong;
// largest (if given) receives the length of the longest record.
bool layout_sound(const std::string& path, std::string& why, uint64_t* largest = nullptr);

}  // namespace tmhdf
