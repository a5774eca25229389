#pragma once
// Operations of libTmmisc.so that the converter calls: home-computer formats by file
// names, Windows and enhanced metafiles drawn at a size, FLC/FLI animations split into
// numbered PPM frames.
#include <cstdint>

#include "common/argvector.h"
#include "common/progress.h"

namespace tmmisc {

// Operation 1: converts inputPath to outputPath, the formats taken from the extensions
// (case ignored). Non-zero = written. The pairs it knows:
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
// Anything else returns 0 and writes nothing: the converter's "cannot be read" path.
int op1(const char* inputPath, const char* outputPath);
// Why the last op1 could not write its output ("the disk is full"); "" when it wrote, or
// when it failed before writing (a file it cannot decode).
const char* write_error();
// Whether op1 has a conversion from the input's extension to the output's.
bool op1_converts(const char* inputPath, const char* outputPath);

// A metafile opened by op3 or open_enhanced; released with close_metafile.
struct Metafile;
// Operation 3: opens a Windows metafile (placeable or not); nullptr when it is none.
Metafile* op3(tram::ProgressWindow* mainWindow, const char* wmfPath);
// What stands in for GetEnhMetaFile: opens an enhanced metafile; nullptr when it is none.
Metafile* open_enhanced(const char* emfPath);
// The bounds rectangle of an enhanced metafile's header (device units); false for a WMF.
bool enhanced_bounds(const Metafile* metafile, int* left, int* top, int* right, int* bottom);
// Draws the metafile stretched to width x height into pixels (0xAARRGGBB, top row first,
// width * height of them) over a white background. false when it cannot be drawn.
bool play_metafile(const Metafile* metafile, int width, int height, uint32_t* pixels);
// Why the last play_metafile failed: the renderer's own messages ("" when none).
const char* metafile_error();
// The size the metafile was drawn for, in pixels at 96 per inch: a placeable WMF's bounding
// box by its units per inch, a plain WMF's window extent, an EMF's frame (0.01 mm) or else
// its bounds. false when it gives none.
bool natural_size(const Metafile* metafile, int* width, int* height);
void close_metafile(Metafile* metafile);

// Operation 5: argc 3, argv "Tramorine", FLC or FLI source path, target path. The frames
// are written as "<target's folder>/<target's base name>.%04d.ppm", numbered from 1 (the
// ring frame that loops back to the first is not written). Returns the number of frames
// written, 0 when the source cannot be read.
int op5(int argc, char** argv);
// Operation 5 as a typed call: the frames of flcPath as "<targetPath without its
// extension>.%04d.ppm" from 1, at most maxFrames of them.
struct FlcFrames {
    int written = 0;    // frames written
    int announced = 0;  // the header's frame count (0: not given)
    bool whole = false; // the film was read to its end: every frame it holds is written
};
FlcFrames flc_to_ppm_frames(const char* flcPath, const char* targetPath, int maxFrames = 9999);

// The readers on bytes in memory (for the operations above and the fuzz harnesses).
// Each returns false on input it cannot read.
bool spectrum_screen(const uint8_t* data, size_t size, const char* extension, uint8_t screen[6912]);
// flc_frames is true when it read the film to its end (or to maxFrames); *written counts the
// frames handed to frame either way.
bool flc_frames(const uint8_t* data, size_t size, int maxFrames,
                bool (*frame)(void* context, int number, int width, int height, const uint8_t* rgb),
                void* context, int* written);

}  // namespace tmmisc
