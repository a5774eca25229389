#pragma once
// libTmdicom.so: DICOM pictures through GDCM, handed on as display-ready samples. Nothing
// here names a GDCM type: the imaging companion builds its pictures from what read gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tmdicom {

// How many leading bytes of a file signature() looks at.
inline constexpr std::size_t kSignatureBytes = 512;

enum class Signature {
    None,
    Tagged,  // "DICM" after the 128-byte preamble (or at the very start, without one)
    Bare,    // a data set without preamble and meta header: group 0008 (or 0002) elements first
};
// What the start of a file shows. A bare data set is a weak sign; callers take it only
// where nothing else claims the file.
Signature signature(std::string_view head);

// The pictures of a file as a viewer shows them: grey with the modality rescale and the
// stored window applied (MONOCHROME1 inverted), every colour model turned into RGB.
struct Picture {
    uint32_t width = 0, height = 0;
    uint32_t frames = 0;            // frames in the file; samples holds those that were read
    bool colour = false;            // 3 samples a pixel (R, G, B), else 1 (grey)
    unsigned depth = 8;             // 8 or 16: samples run from 0 to 2^depth - 1
    std::vector<uint16_t> samples;  // frame after frame, row after row, pixel after pixel
    std::size_t frameSamples() const { return std::size_t(width) * height * (colour ? 3 : 1); }
};

struct ReadOptions {
    bool headersOnly = false;  // size, frames and kind only: no samples
    uint32_t maxFrames = 0;    // 0: every frame
};

// Reads path; false with why (a sentence for a user) when the file holds no picture that
// can be shown.
bool read(const std::string& path, Picture& picture, std::string& why, const ReadOptions& options = {});

// The GDCM release underneath ("3.0.21"), for messages that name the library.
const char* library_version();

using ReadCall = bool (*)(const std::string&, Picture&, std::string&, const ReadOptions&);

}  // namespace tmdicom

// read, for a caller that loads this library only when it meets a DICOM file (GDCM takes
// longer to load than most conversions take) and finds this by its plain name.
extern "C" tmdicom::ReadCall tmdicom_read_call();
