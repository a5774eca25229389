#pragma once
// The camera picture of a file's bytes developed to RGB, the one place that knows LibRaw.
#include <string>
#include <string_view>

namespace tmraw {

struct Developed {
    int width = 0, height = 0;
    int bits = 8;     // per sample
    std::string rgb;  // width * height * 3 samples, rows top to bottom; 16-bit ones native-endian
};

struct DevelopSettings {
    int bits = 8;                    // 8 or 16 per sample
    bool cameraWhiteBalance = true;  // as shot; else daylight
};

enum class Outcome { Developed, Unknown, Damaged };

// Unknown when the bytes are no camera picture LibRaw identifies; Damaged (with *why) when
// they are one but their data cannot be decoded whole. The picture is turned upright as
// the camera recorded.
Outcome develop(std::string_view bytes, const DevelopSettings& settings, Developed* out, std::string* why);
// Whether LibRaw identifies the file at path as a camera picture it can develop (headers only).
bool identifies(const char* path);

inline Outcome develop(std::string_view bytes, Developed* out, std::string* why) {
    return develop(bytes, DevelopSettings{}, out, why);
}

}  // namespace tmraw
