#pragma once
// What the cursor and bitmap units of Tmdib share.
#include <cstring>
#include <string>

#include "tmdib/tmdib.h"

namespace tmdib {

// Decodes one DIB whose header starts at offset header; bitsOffset 0 means "right after
// the palette". withMask: a cursor or icon bitmap (double height, AND mask after the rows).
// rows: the picture's height when the caller knows it (a cursor directory), 0 otherwise.
Picture* decode_dib(const uint8_t* data, size_t size, size_t header, size_t bitsOffset, bool withMask, int rows = 0);
// PNG pictures inside cursor and icon files.
bool is_png(const uint8_t* data, size_t size);
bool png_size(const uint8_t* data, size_t size, int& width, int& height);
Picture* decode_png(const uint8_t* data, size_t size);
std::string bmp_bytes(const Picture& picture);
// The whole file, when it is no longer than limit bytes.
bool read_whole(const std::string& path, std::string& bytes, size_t limit);
// A picture a byte reader returned, as a value; none for nullptr.
std::optional<Picture> taken(Picture* picture);

}  // namespace tmdib
