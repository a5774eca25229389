#pragma once
// Tmmisc: home-computer formats by file names, Windows and enhanced metafiles drawn at a
// size, FLC/FLI animations split into numbered PPM frames.
#include <cstdint>
#include <string>

#include "common/decoded_picture.h"
#include "common/result.h"

namespace tmmisc {

// Converts inputPath to outputPath, the formats taken from the extensions (case ignored).
// The pairs it knows:
//   .tap -> .scr            the 6912-byte screen of a Spectrum tape's CODE block
//   .scr -> .prg            a 48K memory image that shows the screen (the snapshot source)
//   .prg -> .sna .z80 .zx .sp .sit   Spectrum snapshots (Mirage .sna, Z80 v1, KGB .zx,
//                           the PC emulators' .sp and .sit)
//   .scr .sna .z80 .zx .sp .sit .tap -> .bmp   the Spectrum screen as a 256 x 192 picture
//   .clp -> .bmp            the device-independent bitmap of a Windows clipboard file
//   .st4 to .st8 -> .fts    SBIG camera images as FITS (netpbm's sbigtopgm, pamtofits)
//   .cdr .cmx .pat -> .bmp  the preview bitmap of a Corel RIFF file
//   .shs -> .bmp            the picture of a Windows Scrap object (presentation or native)
//   .cam -> .jpg            the JPEG picture of a Casio QV camera file
//   .bmp -> .pms, .pms -> .bmp   Alice Soft pictures (8-bit written; 8- and 16-bit read)
//   .gif -> .pot, .pot -> .gif   Fractint continuous potential files
//   .neo .pc1 .pc3 -> .iff  Atari ST NEOchrome and Degas Elite pictures as ILBM
// Anything else writes nothing: the converter's "cannot be read" path. A failure's error
// says why the output could not be written ("the disk is full"); it is "" when the input
// could not be decoded, or when there is no such conversion (see converts).
tram::WriteResult convert(const std::string& inputPath, const std::string& outputPath);
// Whether convert has a conversion from the input's extension to the output's.
bool converts(const std::string& inputPath, const std::string& outputPath);
// The picture convert would write to a BMP, in memory (RGB), for the sources whose pixels
// Tmmisc decodes itself: Spectrum screens, tapes and snapshots, Alice Soft PMS. The other
// sources' pictures are files of a format of their own (a stored JPEG or DIB, FITS, GIF),
// which only convert hands on. decodes says whether decode takes the input.
bool decodes(const std::string& inputPath);
tram::DecodeResult decode(const std::string& inputPath);

// A metafile opened by open_metafile or open_enhanced; released with close_metafile.
struct Metafile;
// Opens a Windows metafile (placeable or not); nullptr when it is none.
Metafile* open_metafile(const std::string& wmfPath);
// What stands in for GetEnhMetaFile: opens an enhanced metafile; nullptr when it is none.
Metafile* open_enhanced(const char* emfPath);
// The bounds rectangle of an enhanced metafile's header (device units); false for a WMF.
bool enhanced_bounds(const Metafile* metafile, int* left, int* top, int* right, int* bottom);
// Draws the metafile stretched to width x height into pixels (0xAARRGGBB, top row first,
// width * height of them) over a white background. A failure's error holds the
// renderer's own messages ("" when it gave none).
tram::WriteResult play_metafile(const Metafile* metafile, int width, int height, uint32_t* pixels);
// The size the metafile was drawn for, in pixels at 96 per inch: a placeable WMF's bounding
// box by its units per inch, a plain WMF's window extent, an EMF's frame (0.01 mm) or else
// its bounds. false when it gives none.
bool natural_size(const Metafile* metafile, int* width, int* height);
void close_metafile(Metafile* metafile);

// The frames of flcPath as "<targetPath without its extension>.%04d.ppm" from 1 (the ring
// frame that loops back to the first is not written), at most maxFrames of them.
struct FlcFrames {
    int written = 0;     // frames written
    int announced = 0;   // the header's frame count (0: not given)
    bool whole = false;  // the film was read to its end: every frame it holds is written
};
FlcFrames flc_to_ppm_frames(const char* flcPath, const char* targetPath, int maxFrames = 9999);

// The readers on bytes in memory (for the operations above and the fuzz harnesses).
// Each returns false on input it cannot read.
bool spectrum_screen(const uint8_t* data, size_t size, const char* extension, uint8_t screen[6912]);
// flc_frames is true when it read the film to its end (or to maxFrames); *written counts the
// frames handed to frame either way.
bool flc_frames(const uint8_t* data, size_t size, int maxFrames,
                bool (*frame)(void* context, int number, int width, int height, const uint8_t* rgb), void* context,
                int* written);

}  // namespace tmmisc
