#pragma once
// The picture size that the header of a PNG, GIF, BMP or JPEG file states, read without
// the imaging library: it names the size of a picture that the library refuses to open
// because it is too large.
#include <string>

namespace tram::preview {

struct HeaderSize {
    long long width = 0, height = 0;
};

// false when the file is none of those formats or its header is cut short.
bool read_header_size(const std::string& path, HeaderSize* size);

}  // namespace tram::preview
