#pragma once
// Tmgraph's picture operations: typed calls that change every picture of a read list in
// place (the list may be replaced). Each returns false with the reason in LastError() and
// leaves the list as it was. Geometry and colour texts are the imaging library's forms.
#include <cstddef>
#include <string>

#include "tmgraph/tmgraph.h"

namespace tmgraph {

struct PictureSize {
    std::size_t width = 0, height = 0;
};

enum class Gravity { NorthWest, North, NorthEast, West, Centre, East, SouthWest, South, SouthEast };

// The size a resize geometry gives a picture of size from ("1920x1920" fit, "1920x1920>"
// only shrink, "1920x1920<" only enlarge, "1920x1920!" exact, "50%", "2000000@", "x1080",
// "1920x1920^" fill). {0, 0} when geometry is no resize geometry.
PictureSize ResizedSize(const std::string& geometry, PictureSize from);

// Filters by name ("lanczos", "mitchell", "triangle", "catrom", "box", "point"); false for
// a name the library has no filter for.
bool IsResizeFilter(const std::string& name);

bool Resize(Image** list, const std::string& geometry, const std::string& filter);
// The largest box of aspect w:h at gravity.
bool CropToAspect(Image** list, std::size_t w, std::size_t h, Gravity gravity);
// A box of the picture; a box reaching past it is an error (nothing is guessed).
bool CropToBox(Image** list, std::size_t width, std::size_t height, long x, long y);
bool Rotate(Image** list, int degrees);  // 90, 180 or 270, clockwise
bool Flip(Image** list, bool vertical);  // vertical: top to bottom; else left to right
// Cuts a border of one colour (within fuzzPercent of the corner's colour).
bool Trim(Image** list, double fuzzPercent);
// The picture on a canvas of width x height in colour at gravity; a picture larger than
// the canvas is an error.
bool Pad(Image** list, std::size_t width, std::size_t height, const std::string& colour, Gravity gravity);
bool IsColour(const std::string& colour);
// Converts from the embedded ICC profile (or CMYK without one) to sRGB through lcms2, and
// drops the profile; pictures without one are left alone. *converted: whether any was.
bool ToSrgb(Image** list, bool* converted);
bool ToGrey(Image** list);
// Orientation as the camera's tag says, tag then "top left". *turned: whether any was.
bool AutoOrient(Image** list, bool* turned);

enum class MetadataRule { KeepAll, StripAll, StripLocation, KeepCopyright };
// EXIF, XMP, IPTC and comments by rule; the ICC profile is colour, not metadata, and stays.
bool StripMetadata(Image** list, MetadataRule rule);

struct Watermark {
    std::string picture;  // a picture file (exactly that file), or
    std::string text;     // a text
    Gravity gravity = Gravity::SouthEast;
    std::size_t margin = 16;  // pixels from the edges
    int opacityPercent = 50;
    int scalePercent = 20;  // the mark's width against the picture's
};
bool AddWatermark(Image** list, const Watermark& mark);

// The stored size of a JPEG file from its frame header, {0, 0} when it is none.
PictureSize JpegSize(const std::string& path);

// The size of the first picture of a list.
PictureSize ListSize(const Image* list);

}  // namespace tmgraph
