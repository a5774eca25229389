#pragma once
// The camera picture of a file's bytes developed to 8-bit RGB, the one place that knows LibRaw.
#include <string>
#include <string_view>

namespace tmraw {

struct Developed {
    int width = 0, height = 0;
    std::string rgb;  // width * height * 3 bytes, rows top to bottom
};

enum class Outcome { Developed, Unknown, Damaged };

// Unknown when the bytes are no camera picture LibRaw identifies; Damaged (with *why) when
// they are one but their data cannot be decoded whole.
Outcome develop(std::string_view bytes, Developed* out, std::string* why);

}  // namespace tmraw
