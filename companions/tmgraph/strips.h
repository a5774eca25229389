#pragma once
// Pictures bigger than the imaging library keeps in memory (the system policy caps its
// pixel cache, its width and height, whatever the program asks): JPEG, PNG and TIFF
// decoded band by band through libjpeg, libpng and libtiff and written band by band to the
// raster formats a row-by-row writer serves, so that a worker holds a few bands, not the
// picture. A palette target reads the source twice: its colours first, then its pixels.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/big_picture.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph {

enum class StripFormat {
    None,
    Png,
    Jpeg,
    Tiff,
    Ppm,
    Bmp,
    Tga,
    Pcx,
    Dcx,
    Sgi,
    Ras,
    Pgm,
    Pbm,
    Pnm,
    Gif,
    Xwd,
    Mtv,
    Avs,
    Xbm,
    Xpm,
    Fits,
    Miff
};

struct StripTarget {
    std::string path;
    StripFormat format = StripFormat::None;
    int quality = 0;                          // JPEG 1..100; PNG as the library takes it: tens zlib level, units filter
    bool interlace = false;                   // PNG: Adam7 (the whole picture goes through a file in the work folder)
    int compression = kUndefinedCompression;  // TIFF: none, LZW, Zip, JPEG or RLE (PackBits)
    std::string comment, copyright, artist, label, software;
    // A palette of at most this many colours (2: black and white, dithered); 0 keeps true colour.
    // GIF takes 256 when it is 0; TGA and GIF write what the palette holds.
    int colours = 0;
    bool rle = false;                    // TGA: run-length packets
    bool gif87 = false;                  // GIF87a: no comment, no transparency
    uint32_t transparent = 0xFFFFFFFFu;  // GIF, PNG: 0xRRGGBB written transparent; all ones: none
    bool upright = false;                // a JPEG turned by its EXIF orientation, as the library route does
    int delay = 100, loops = 0;          // a GIF of several pictures: 1/100 s a frame; plays (0: endless)
};

enum class StripResult { Written, Failed, NotApplicable };

// Whether source is a JPEG, PNG or TIFF (by its content) that the library could not keep
// in memory, and the strips path is the one to take for it.
bool WantsStrips(const std::string& source);

// Converts source into target.path (under a temporary name, renamed once complete). The
// source's EXIF, XMP and ICC go into the targets that hold them (JPEG, PNG and TIFF; a
// BigTIFF XMP and ICC only), the rest is named in LastDropped. A JPEG is turned upright by
// its EXIF orientation when target.upright (which then says 1); otherwise its rows are
// written as stored and the orientation kept where the target holds one.
// progress gets 0..100. NotApplicable: a picture of a kind the band decoders leave to the
// library (several pages, floating-point samples, more than four channels). Failed: see
// LastError; a decoder's warning on a picture still written is in LastWarning.
StripResult ConvertByStrips(const std::string& source, const StripTarget& target,
                            const std::function<void(int)>& progress);

// Several sources into one file of several pictures (TIFF: a directory each, as pages;
// DCX: a PCX page each; GIF: a frame each, with a palette of its own),
// each read and written band by band, one picture at a time, with target's options.
// NotApplicable: a target that holds one picture. Failed names the source or the target.
// The sources too big for the library go by bands; the others are read through the library,
// one at a time (each of their frames a directory), and one it cannot read is left out and
// named in LastWarning.
struct StripSource {
    std::string path;
    std::string libraryName;  // the name the library reads it by ("TIFF:..."); "" for path
};
StripResult ConvertSeveralByStrips(const std::vector<StripSource>& sources, const StripTarget& target,
                                   const std::function<void(int)>& progress);
// What the sources of the last ConvertSeveralByStrips held that its target does not.
const std::vector<std::string>& LastSeveralDropped();

// What the source held that the last ConvertByStrips target does not ("exif", "xmp",
// "icc", "alpha", "depth"), each named once.
const std::vector<std::string>& LastDropped();

// The EXIF orientation of a JPEG file (1 upright ... 8), 0 when it states none or the file
// is no JPEG; read from the file's header alone.
int JpegOrientation(const std::string& path);

}  // namespace tmgraph
