#pragma once
// Inside Tmdicom only: decoded pixel data made into the samples a viewer shows. No GDCM here:
// the reader fills Raw from what the library decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tmdicom/tmdicom.h"

namespace tmdicom::detail {

enum class Model { Mono1, Mono2, Rgb, YbrFull, YbrFull422, YbrPartial, YbrPartial422 };

// The decoded pixel data: little-endian samples as the file's Pixel Data module lays them out.
struct Raw {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    uint32_t width = 0, height = 0, frames = 1;
    unsigned samplesPerPixel = 1;
    unsigned bitsAllocated = 8, bitsStored = 8, highBit = 7;
    bool isSigned = false;
    unsigned planar = 0;  // colour: 1 when each frame holds its planes one after the other
    Model model = Model::Mono2;
};

enum class VoiFunction { Linear, LinearExact, Sigmoid };
// The grey transforms that the file stores.
struct GreyTransform {
    double slope = 1, intercept = 0;
    bool window = false;
    double centre = 0, width = 0;
    VoiFunction function = VoiFunction::Linear;
};

// Fills picture (size, kind, depth and the samples of the first `frames` frames) from raw.
// False with why when raw is not what its description says.
bool to_display(const Raw& raw, const GreyTransform& grey, uint32_t frames, Picture& picture, std::string& why);

}  // namespace tmdicom::detail
