#pragma once
// Tmdib: pictures captured from a drawing surface, written as BMP, cursors and animated
// cursors read and written, AVI films split into numbered BMP frames.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/result.h"

namespace tmdib {

// What stands in for a window's client area: the metafile renderer draws into it, and
// capture() takes its picture. Pixels are 0xAARRGGBB, top row first.
struct Surface {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// A device-independent picture, 0xAARRGGBB top row first, with the hot spot a cursor keeps.
struct Picture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
};

// The picture of the surface's top-left width x height pixels; none when the size is
// empty or beyond the surface.
std::optional<Picture> capture(const Surface& surface, int width, int height);
// Writes the picture as a BMP file (24-bit, or 32-bit with its alpha when some pixel is
// not opaque). A failed write leaves no file.
tram::WriteResult write_bmp(const Picture& picture, const std::string& bmp);
// A BMP file (OS/2 or Windows, 1 to 32 bits, run-length or not); none when it cannot be read.
std::optional<Picture> load_bmp(const std::string& bmp);

// The largest picture of a cursor (or icon) file; none when it cannot be read.
std::optional<Picture> read_cursor_file(const std::string& path);
// Writes the picture as a cursor file with its hot spot; a picture larger than 256 pixels
// either way is scaled to 32 x 32. A failed write leaves no file.
tram::WriteResult write_cursor(const Picture& picture, const std::string& path);
// The first picture of an animated cursor (RIFF "ACON"); none when it cannot be read.
std::optional<Picture> read_animated_cursor_file(const std::string& path);

// Splits the first video stream of an AVI (or of any film FFmpeg reads: FLIC) into frames
// "<prefix>%d.bmp" numbered from 0, decoding the film once from start to end; an empty
// prefix means the system temporary folder. At most maxFrames are written.
// With each, every frame is handed on as soon as it is written: its number from 0, the
// number of frames the film announces (0 when it does not) and its path; each may delete
// it, and stops the film by returning false (not a failure of the frames before).
using FrameHandler = bool (*)(void* context, int number, int announced, const char* bmpPath);
struct FilmRequest {
    std::string film;
    std::string prefix;
    int maxFrames = INT_MAX;
    FrameHandler each = nullptr;
    void* context = nullptr;
};
struct FilmFrames {
    int written = 0;    // frames written
    bool more = false;  // the film held more than maxFrames
    std::string error;  // why none were written, or after some, why frames the film holds were not
};
// Command 40 moves the current-file bar.
FilmFrames film_to_bmp_frames(const FilmRequest& request, tram::ProgressWindow* progress);

// The readers on bytes in memory (for the calls above and the fuzz harnesses); every
// picture they return is released with release().
void release(Picture* picture);
Picture* read_cursor(const uint8_t* data, size_t size);
Picture* read_animated_cursor(const uint8_t* data, size_t size);
Picture* read_bmp(const uint8_t* data, size_t size);

}  // namespace tmdib
