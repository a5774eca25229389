#pragma once
// Wavefront RLA: a 740-byte big-endian header, a table of scanline offsets (bottom row
// first), then per scanline the red, green and blue channels, each a 16-bit length and
// run-length bytes (a count c >= 0 repeats the next byte c + 1 times; c < 0 copies -c bytes).
#include <string>

#include "tmgraphc/picture.h"

namespace tmrle {

std::string write_rla(const tmgraphc::Picture& picture);

}  // namespace tmrle
