#pragma once
// What the cursor and bitmap units of Tmdib share.
#include <string>

#include "tmdib/tmdib.h"

namespace tmdib {

// Decodes one DIB whose header starts at offset header; bitsOffset 0 means "right after
// the palette". withMask: a cursor or icon bitmap (double height, AND mask after the rows).
Picture* decode_dib(const uint8_t* data, size_t size, size_t header, size_t bitsOffset, bool withMask);
std::string bmp_bytes(const Picture& picture);
// The whole file, when it is no longer than limit bytes.
bool read_whole(const char* path, std::string& bytes, size_t limit);

}  // namespace tmdib
