#pragma once
// JPEG, PNG and TIFF pictures decoded whole into memory by the band decoders (strips.h),
// at the depth the file stores, without the imaging library: for writers of our own that
// take samples (Tmmodern), of any size memory holds, beyond the library's limits too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tmgraph {

// What a file states before its pixels: enough to refuse a picture before decoding it.
struct WholeHeader {
    uint32_t width = 0, height = 0;  // as stored, before any turn
    int channels = 0;                // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA (as decoded)
    int depth = 8;                   // bits per sample: 8 or 16
    int orientation = 0;             // EXIF's (JPEG) or the TIFF tag's, 1..8; 0 when not stated
    bool reducedDepth = false;       // the decoder gives fewer bits than the file holds
};

struct WholePicture {
    WholeHeader header;
    // Rows from the top as stored, channels interleaved, 16-bit samples native-endian.
    std::vector<unsigned char> samples;
    // exif begins with its TIFF header; icc is a whole profile of RGB or grey (a CMYK
    // source's profile describes no decoded sample and is left out: see droppedIcc).
    std::string exif, icc, xmp;
    bool droppedIcc = false;
    // Blocks beside these that the imaging library would name as profiles ("8bim", "iptc"):
    // what a target of EXIF, ICC and XMP leaves behind.
    std::vector<std::string> otherProfiles;
    std::string warning;  // a decoder's warning on a picture it still gave
};

enum class WholeResult { Decoded, Failed, NotApplicable };

// The header of a JPEG, PNG or TIFF the band decoders take (by content). NotApplicable: a
// file of another kind, or one they leave to the library (several pages, floating-point
// samples, a TIFF they would reduce to 8 bits that the library holds whole); Failed: see
// LastError.
WholeResult WholeDecodeHeader(const std::string& path, WholeHeader* header);

// The whole picture with its metadata. progress gets 0..100 while rows are decoded; a stop
// asked of the worker ends the decoding (Failed, "stopped").
WholeResult DecodeWhole(const std::string& path, WholePicture* picture, const std::function<void(int)>& progress);

// The EXIF, XMP and other blocks of the file into picture (and a TIFF's orientation tag
// into its header): what DecodeWhole reads beside the rows, for a decoder of rows of its own.
void ReadWholeMetadata(const std::string& path, WholePicture* picture);

}  // namespace tmgraph
