#pragma once
// Tmrle: Utah RLE and Wavefront RLA pictures.
#include <string>

#include "common/result.h"

namespace tmrle {

// A netpbm picture (PPM, PGM, PBM) as Utah RLE.
tram::WriteResult netpbm_to_rle(const std::string& netpbm, const std::string& rle);
// A Utah RLE picture as Wavefront RLA.
tram::WriteResult rle_to_rla(const std::string& rle, const std::string& rla);

}  // namespace tmrle
