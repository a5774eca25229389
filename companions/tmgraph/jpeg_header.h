#pragma once
// What a JPEG file's markers say, read without decoding it: whether its data can be copied
// as it is into a document whose readers decode baseline and progressive JPEG of 8 bits,
// and the colour, size, resolution and orientation that go with it.
#include <cstdint>
#include <string>

namespace tmgraph {

struct JpegHeader {
    std::size_t width = 0, height = 0;
    int components = 0;   // 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK
    int bits = 0;         // sample precision of the frame
    bool adobe = false;   // an Adobe APP14 segment: four components are stored inverted
    int orientation = 0;  // EXIF 1..8, 0 when not stated
    double xResolution = 72, yResolution = 72;
    int units = 0;                 // 0 unknown (an aspect ratio at most), 1 per inch, 2 per centimetre
    std::string icc;               // the colour profile of its APP2 segments, "" when none
    std::uint64_t dataLength = 0;  // the bytes up to and with the end-of-image marker
    std::string fault;             // why the data cannot be copied as it is; "" when it can
};

// Reads the header of path and scans it up to its end-of-image marker.
JpegHeader ReadJpegHeader(const std::string& path);

}  // namespace tmgraph
