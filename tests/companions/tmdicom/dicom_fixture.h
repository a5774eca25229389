#pragma once
// DICOM fixtures written at test time with GDCM's own writer, and recompressed with GDCM's
// gdcmconv: the transfer syntaxes, colour models and grey transforms that real files use.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tram::test {

struct DicomFixture {
    unsigned width = 8, height = 6, frames = 1;
    unsigned samples = 1;  // 1 grey or palette, 3 colour
    unsigned bitsAllocated = 8, bitsStored = 8;
    bool isSigned = false;
    std::string photometric = "MONOCHROME2";  // also MONOCHROME1, RGB, YBR_FULL, YBR_FULL_422, PALETTE COLOR
    unsigned planar = 0;
    // "implicit", "explicit" or "big" (explicit VR big endian), written as such; the
    // compressed syntaxes come from recompress().
    std::string syntax = "explicit";
    std::optional<std::pair<double, double>> window;   // centre, width
    std::optional<std::pair<double, double>> rescale;  // slope, intercept
    bool meta = true;                                  // false: the bare data set, without preamble and meta header
    // The stored sample values in the file's order (frame, row, pixel, sample; for
    // YBR_FULL_422 two Y then Cb and Cr for each pair of pixels).
    std::vector<uint32_t> values;
    // PALETTE COLOR: 256 entries of 16 bits each.
    std::vector<uint16_t> red, green, blue;
};

// Writes fixture to path; "" when written, else why not.
std::string write_dicom(const std::string& path, const DicomFixture& fixture);

// gdcmconv's option for a compressed transfer syntax ("--jpeg", "--jpegls", "--rle",
// "--j2k", "--deflated"), with extra options ("--lossy", "-q", "90"...): "" when written.
std::string recompress(const std::string& from, const std::string& to, const std::vector<std::string>& options);

// Rewrites the Photometric Interpretation: a lossy JPEG of colour holds YCbCr, which real
// encoders label YBR_FULL_422 (gdcmconv keeps RGB). "" when rewritten.
std::string set_photometric(const std::string& path, const std::string& photometric);

// The transfer syntax UID of a file, as gdcminfo... reads it from the meta header ("" none).
std::string transfer_syntax_of(const std::string& path);

}  // namespace tram::test
