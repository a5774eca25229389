#pragma once
// The seam between the picture chains and the companions they call (Tmgraphc, Tmhpgl,
// Tmrle, Tmhdf): the chains call only this interface, so their tests can record the calls.
// Every call hands back the companion's result with its reason.
#include <optional>
#include <string>

#include "companions/common/decoded_picture.h"
#include "companions/common/result.h"
#include "tmgraphc/tmgraphc.h"
#include "tmhpgl/tmhpgl.h"

namespace tram {

class ChainCompanions {
public:
    virtual ~ChainCompanions() = default;
    // Tmgraphc: formats from the extensions; a PPM as VRML; a PBM as a run-length ACE
    // bitmap; a PBM as a compressed Palm bitmap.
    virtual WriteResult legacyPicture(const std::string& input, const std::string& output) = 0;
    virtual WriteResult vrml(const std::string& ppm, const std::string& target) = 0;
    virtual WriteResult aceBitmap(const std::string& pbm, const std::string& target) = 0;
    virtual WriteResult palmBitmap(const std::string& pbm, const std::string& target) = 0;
    // Tmgraphc: the picture of a legacy source in memory, as legacyPicture would write it
    // to a netpbm file of kind. nullopt: this seam hands pictures on only as files.
    virtual std::optional<DecodeResult> decodeLegacy(const std::string&, tmgraphc::PixelKind) { return std::nullopt; }
    // Tmhpgl.
    virtual WriteResult plot(const tmhpgl::PlotRequest& request) = 0;
    // Tmrle: a netpbm picture as Utah RLE, Utah RLE as Wavefront RLA.
    virtual WriteResult rle(const std::string& netpbm, const std::string& rle) = 0;
    virtual WriteResult rla(const std::string& rle, const std::string& rla) = 0;
    // Tmhdf: a JPEG into an HDF file; an HDF file's pictures to a "#" pattern.
    virtual WriteResult hdf(const std::string& jpeg, const std::string& hdf) = 0;
    virtual CountResult hdfPictures(const std::string& hdf, const std::string& pattern) = 0;
};

// The real libraries.
ChainCompanions& real_chain_companions();

}  // namespace tram
