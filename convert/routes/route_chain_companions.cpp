#include "convert/routes/route_chain_companions.h"

#include "tmgraphc/tmgraphc.h"
#include "tmhdf/tmhdf.h"
#include "tmrle/tmrle.h"

namespace tram {
namespace {

class RealChainCompanions final : public ChainCompanions {
public:
    WriteResult legacyPicture(const std::string& input, const std::string& output) override {
        return tmgraphc::convert(input, output);
    }
    std::optional<DecodeResult> decodeLegacy(const std::string& input, tmgraphc::PixelKind kind) override {
        return tmgraphc::decode(input, kind);
    }
    WriteResult vrml(const std::string& ppm, const std::string& target) override {
        return tmgraphc::ppm_to_vrml(ppm, target);
    }
    WriteResult aceBitmap(const std::string& pbm, const std::string& target) override {
        return tmgraphc::pbm_to_vbm(pbm, target, tmgraphc::VbmKind::RunLength);
    }
    WriteResult palmBitmap(const std::string& pbm, const std::string& target) override {
        return tmgraphc::pbm_to_palm(pbm, target, true);
    }
    WriteResult plot(const tmhpgl::PlotRequest& request) override { return tmhpgl::plot_to_pbm(request); }
    WriteResult rle(const std::string& netpbm, const std::string& rle) override {
        return tmrle::netpbm_to_rle(netpbm, rle);
    }
    WriteResult rla(const std::string& rle, const std::string& rla) override { return tmrle::rle_to_rla(rle, rla); }
    WriteResult hdf(const std::string& jpeg, const std::string& hdf) override { return tmhdf::jpeg_to_hdf(jpeg, hdf); }
    CountResult hdfPictures(const std::string& hdf, const std::string& pattern) override {
        return tmhdf::hdf_to_pictures(hdf, pattern);
    }
};

}  // namespace

ChainCompanions& real_chain_companions() {
    static RealChainCompanions companions;
    return companions;
}

}  // namespace tram
