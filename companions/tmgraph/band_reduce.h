#pragma once
// A picture too big for the imaging library made small enough for it while it is decoded:
// the band decoders (strips.h) give the rows, of which a box is kept and averaged down
// (a box filter), so that only a band and the smaller picture are ever in memory.
#include <cstdint>
#include <functional>
#include <string>

#include "tmgraph/whole_decode.h"

namespace tmgraph {

// A box of the picture as stored (before any turn); width 0: the whole picture.
struct ReduceBox {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The most pixels a picture of width x height may have for the imaging library to hold it
// in memory (as WantsStrips judges): 0 when either side is beyond its limits.
uint64_t LibraryPixels(uint64_t width, uint64_t height);

// Decodes path, keeps box (cut to the picture) and averages it to outWidth x outHeight
// (0: the box's own size; never larger than the box). The picture has the file's depth
// (8 or 16 bits) in grey, RGB or RGBA (grey with alpha becomes RGBA); its header gives the reduced size, the
// stored orientation and its metadata as DecodeWhole gives them. Failed (see LastError) on
// a damaged file, a box outside the picture, a stop asked of the worker ("stopped").
WholeResult DecodeReduced(const std::string& path, ReduceBox box, uint32_t outWidth, uint32_t outHeight,
                          WholePicture* picture, const std::function<void(int)>& progress);

}  // namespace tmgraph
