#pragma once
// Digital camera sources: pictures of the sensor's data are developed to a PPM work file
// first, which then goes the way of any picture; cameras whose files Tramorine cannot read
// are refused in words that name the camera.
#include <string>

#include "catalogue/catalogue.h"

namespace tram {

struct CameraStep {
    enum class Kind { Unchanged, Developed, Refused } kind = Kind::Unchanged;
    std::string reason;  // with Refused: why, for the file's result
};

// For a camera source (by its FormatCode): develops it to ppm, or refuses it; Unchanged for
// every other source, and for a Kodak .kdc that is no raw picture (the imaging library reads
// those as TIFF).
CameraStep camera_source(FormatCode code, const std::string& source, const std::string& ppm);

}  // namespace tram
