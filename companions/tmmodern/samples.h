#pragma once
// Helpers every codec of Tmmodern shares: samples in another depth or channel count, the
// EXIF orientation, pictures turned upright, files read whole.
#include <string>
#include <vector>

#include "tmmodern/tmmodern.h"

namespace tmmodern {

// The frame's samples as bits (8 or 16) per sample with or without alpha (opaque when the
// picture has none).
std::vector<unsigned char> convert_frame(const Picture& picture, const Frame& frame, int bits, bool alpha);

// The frame's samples in that layout without a copy when they already are, else converted
// into *room.
const unsigned char* frame_as(const Picture& picture, const Frame& frame, int bits, bool alpha,
                              std::vector<unsigned char>* room);

// exif with the "Exif\0\0" of a JPEG segment or the offset word of a HEIF or JPEG XL box
// taken off, so that it begins with its TIFF header; "" when no TIFF header is found.
std::string exif_from_block(const std::string& block);
// The orientation tag of IFD0 (1..8), 1 when there is none or it is out of range.
int exif_orientation(const std::string& exif);
// Sets the orientation tag of IFD0 where there is one (pixels that were turned upright).
void set_exif_orientation(std::string& exif, int orientation);

// Turns every frame of picture as an EXIF orientation (2..8) asks, to stand upright.
void turn_upright(Picture& picture, int orientation);

// The whole file, false with *why when it cannot be read.
bool read_whole(const std::string& path, std::string* bytes, std::string* why);

// dropped with name added once.
void add_dropped(std::vector<std::string>& dropped, const std::string& name);

// What a writer cannot hold of the picture's metadata, by field.
void drop_metadata(const Picture& picture, bool exif, bool icc, bool xmp, std::vector<std::string>& dropped);

}  // namespace tmmodern
