#include "convert/route_chain_companions.h"

#include "convert/companion_error.h"

#include "tmgraphc/tmgraphc.h"
#include "tmhdf/tmhdf.h"
#include "tmhpgl/tmhpgl.h"
#include "tmrle/tmrle.h"

namespace tram {
namespace {

class RealChainCompanions final : public ChainCompanions {
public:
    int graphc1(const std::string& input, const std::string& output) override {
        return error_.keep([&] { return tmgraphc::op1(input.c_str(), output.c_str()); }, tmgraphc::last_error);
    }
    int graphc35(ArgVector& args, int flag, const std::string& ppm, const std::string& target) override {
        return error_.keep([&] { return tmgraphc::op35(args.count(), args.argv(), flag, ppm.c_str(), target.c_str()); },
                    tmgraphc::last_error);
    }
    int graphc37(ArgVector& args, const std::string& pbm, const std::string& target) override {
        return error_.keep([&] { return tmgraphc::op37(args.count(), args.argv(), pbm.c_str(), target.c_str()); },
                    tmgraphc::last_error);
    }
    int graphc40(const std::string& pbm, const std::string& target, int flag) override {
        return error_.keep([&] { return tmgraphc::op40(pbm.c_str(), target.c_str(), flag); }, tmgraphc::last_error);
    }
    int hpgl1(ArgVector& args) override { return error_.keep([&] { return tmhpgl::op1(args.count(), args.argv()); }, tmhpgl::last_error); }
    int rle2(ArgVector& args, const std::string& input, const std::string& output) override {
        return error_.keep([&] { return tmrle::op2(args.argv(), args.count(), input.c_str(), output.c_str()); }, tmrle::last_error);
    }
    int rle3(ArgVector& args, const std::string& input, const std::string& output) override {
        return error_.keep([&] { return tmrle::op3(args.argv(), args.count(), input.c_str(), output.c_str()); }, tmrle::last_error);
    }
    int hdf1(ArgVector& args) override { return error_.keep([&] { return tmhdf::op1(args.count(), args.argv()); }, tmhdf::last_error); }
    int hdf2(ArgVector& args) override { return error_.keep([&] { return tmhdf::op2(args.count(), args.argv()); }, tmhdf::last_error); }
    std::string lastError() const override { return error_.text; }

private:
    CompanionError error_;
};

}  // namespace

ChainCompanions& real_chain_companions() {
    static RealChainCompanions companions;
    return companions;
}

}  // namespace tram
