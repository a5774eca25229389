#pragma once
// Operations of libTmraw.so that the converter calls: pictures of digital cameras that
// store their sensor's data (Kodak DC25, DC40, DC50, DC120 and others).
#include <string>

#include "tmraw/develop.h"

namespace tmraw {

// What a call of Tmraw hands back: developed (or written), or whether the file is no camera
// picture LibRaw knows (Unknown: nothing written) or one that cannot be decoded or written
// (Damaged), with why in words fit for the batch's results.
struct RawResult {
    Outcome outcome = Outcome::Damaged;
    std::string error;  // "" after a success

    explicit operator bool() const { return outcome == Outcome::Developed; }
};

// The camera picture at cameraPath, developed to 8-bit RGB with the camera's white balance,
// written as a binary PPM to ppmPath (an existing file is replaced only on success).
RawResult develop_to_ppm(const std::string& cameraPath, const std::string& ppmPath);

// The camera picture at cameraPath developed in memory into *out (8 or 16 bits per sample,
// the white balance as shot unless settings say otherwise, turned upright).
RawResult develop_file(const std::string& cameraPath, const DevelopSettings& settings, Developed* out);

}  // namespace tmraw
