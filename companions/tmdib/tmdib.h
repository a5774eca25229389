#pragma once
// Operations of libTmdib.so that the converter calls: pictures captured from a drawing
// surface, written as BMP, cursors and animated cursors read and written, AVI films split
// into numbered BMP frames.
#include <climits>
#include <cstdint>
#include <vector>

#include "common/progress.h"

namespace tmdib {

// What stands in for a window's client area: the metafile renderer draws into it, and
// operation 2 captures it. Pixels are 0xAARRGGBB, top row first.
struct Surface {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// A picture handle: a device-independent picture, 0xAARRGGBB top row first, with the
// hot spot a cursor keeps. Every handle an operation returns is released with release().
struct Picture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
};
void release(Picture* picture);

// Operation 2: the picture of the surface's top-left width × height pixels; nullptr when
// the size is empty or beyond the surface.
Picture* op2(const Surface* window, int reserved, int width, int height);
// Operation 3: writes the picture as a BMP file (24-bit, or 32-bit with its alpha when
// some pixel is not opaque). Nothing is written for a null picture; a failed write leaves
// no file.
void op3(const Picture* picture, const char* bmpPath);
// Operation 4: a picture handle for operations 3 and 9, a copy of picture (or of a bitmap
// loaded by load_bitmap).
Picture* op4(const Picture* picture, int reserved);
// What stands in for LoadImage(IMAGE_BITMAP, LR_LOADFROMFILE): an uncompressed BMP of 1,
// 4, 8, 24 or 32 bits; nullptr when it cannot be read.
Picture* load_bitmap(const char* bmpPath);

// Operation 7: splits the first video stream of an AVI (or of any film FFmpeg reads: FLIC)
// into frames "<prefix>%d.bmp" numbered from 0, decoding the film once from start to end;
// an empty prefix means the system temporary folder. Command 40 moves the current-file
// bar. At most maxFrames are written; *more (when given) tells whether the film had more.
// Returns the number of frames written, 0 when none; last_error() then says why, and
// after frames were written, why some that the film holds were not ("" when none is
// missing).
// With each, every frame is handed on as soon as it is written: its number from 0, the
// number of frames the film announces (0 when it does not) and its path; each may delete
// it, and stops the film by returning false (not a failure of the frames before).
using FrameHandler = bool (*)(void* context, int number, int announced, const char* bmpPath);
int op7(const char* aviPath, const char* prefix, tram::ProgressWindow* progress,
        int maxFrames = INT_MAX, bool* more = nullptr, FrameHandler each = nullptr, void* context = nullptr);
const char* last_error();
// Operation 8: the largest picture of a cursor (or icon) file, nullptr when unreadable.
Picture* op8(const char* cursorPath);
// Operation 9: writes the picture as a cursor file with its hot spot; a picture larger
// than 256 pixels either way is scaled to 32 × 32. A failed write leaves no file.
void op9(void* mainWindow, const Picture* picture, const char* cursorPath);
// Operation 11: the first picture of an animated cursor (RIFF "ACON"), nullptr when
// unreadable.
Picture* op11(void* mainWindow, const char* aniPath);

// The readers on bytes in memory (for the operations above and the fuzz harnesses).
Picture* read_cursor(const uint8_t* data, size_t size);
Picture* read_animated_cursor(const uint8_t* data, size_t size);
Picture* read_bmp(const uint8_t* data, size_t size);

}  // namespace tmdib
