#pragma once
// Tmgraphb, the bitmap library: the GBM-style interface, the colour reduction and the icon
// writer. Type recognition is by file name only.
//
// Picture data as gbm_read_data hands it and gbm_write takes it: rows from the bottom of the
// picture to the top, each row ((w * bpp + 31) / 32) * 4 bytes; 1, 4 and 8 bits are palette
// indices (most significant bits first), 24 bits are blue, green, red.
#include <string>

#include "common/decoded_picture.h"
#include "common/result.h"

namespace tmgraphb {

// Results of the gbm_* calls: 0 is success.
enum GbmErr : int {
    kGbmOk = 0,
    kGbmErrMem = 1,
    kGbmErrNotSupported = 2,
    kGbmErrBadOption = 3,
    kGbmErrNotFound = 4,
    kGbmErrBadMagic = 5,
    kGbmErrBadSize = 6,
    kGbmErrRead = 7,
    kGbmErrWrite = 8,
    kGbmErrBadArg = 9,
};

// Flags of a file type: what it reads and what it writes.
inline constexpr int kGbmFtR1 = 0x0001, kGbmFtR4 = 0x0002, kGbmFtR8 = 0x0004, kGbmFtR24 = 0x0008;
inline constexpr int kGbmFtW1 = 0x0010, kGbmFtW4 = 0x0020, kGbmFtW8 = 0x0040, kGbmFtW24 = 0x0080;

// Open modes of gbm_io_open/gbm_io_create as the callers pass them (binary read-only, binary
// write-only).
inline constexpr int kGbmOpenRead = 0x8000;
inline constexpr int kGbmOpenWrite = 0x8001;

struct GbmRgb {
    unsigned char b = 0, g = 0, r = 0;
};

// The picture header that gbm_read_header fills: width, height, bits per pixel.
struct Gbm {
    int w = 0, h = 0, bpp = 0;
};

struct GbmFileType {
    const char* shortName = nullptr;
    const char* longName = nullptr;
    const char* extensions = nullptr;  // upper case, separated by blanks
    int flags = 0;
};

int gbm_init();
int gbm_deinit();
// The file type of a name from its extension (case-insensitive).
int gbm_guess_filetype(const char* fn, int* ft);
int gbm_query_filetype(int ft, GbmFileType* gbmft);
// A file descriptor, or -1.
int gbm_io_open(const char* fn, int mode);
int gbm_io_create(const char* fn, int mode);
void gbm_io_close(int fd);
// The whole file is decoded here; palette and data are handed out by the two calls after.
int gbm_read_header(const char* fn, int fd, int ft, Gbm* gbm, const char* opt);
// Room for 256 entries; pictures of 24 bits leave it untouched.
int gbm_read_palette(int fd, int ft, Gbm* gbm, GbmRgb* gbmrgb);
int gbm_read_data(int fd, int ft, Gbm* gbm, unsigned char* data);
// fn names the file that fd writes (some types write a companion file beside it).
int gbm_write(const char* fn, int fd, int ft, const Gbm* gbm, const GbmRgb* gbmrgb, const unsigned char* data,
              const char* opt);

// Why the last gbm_* call failed ("" after a success), for the batch's diagnostics.
const char* last_error();

// The picture of input ("name,options" as gbm takes them) in memory, RGB from the top:
// what a conversion of it to a BMP file would hold. The reason when it does not decode.
tram::DecodeResult decode(const std::string& input);

// The colours a picture is mapped onto: 1-bit black and white, 4 bits on the 16 VGA
// colours, 4-bit or 8-bit grey, true colour.
enum class ColourMode { BlackWhite, Vga, Grey4, Grey8, TrueColour };
// Reads the input, maps its colours by mode (nearest colour, no dithering) and writes the
// output, the types from the names ("name,options" as gbm takes them).
tram::WriteResult reduce_colours(const std::string& input, const std::string& output, ColourMode mode);
// Reads any picture the library reads, scales it to size x size (1 to 256, others read
// as 32) and writes a Windows icon of colours colours (2, 16 or 256; others read as 256)
// with an opaque mask.
tram::WriteResult write_icon(const std::string& input, const std::string& ico, int size, int colours);

}  // namespace tmgraphb
