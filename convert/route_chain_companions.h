#pragma once
// The seam between the picture chains and the companions they call (Tmgraphc, Tmhpgl,
// Tmrle, Tmhdf): the chains call only this interface, so their tests can record the calls.
// Results are the companions' own (0 = written; Tmhdf 2: the number of pictures written).
#include <string>

#include "companions/common/argvector.h"

namespace tram {

class ChainCompanions {
public:
    virtual ~ChainCompanions() = default;
    virtual int graphc1(const std::string& input, const std::string& output) = 0;               // Tmgraphc 1
    virtual int graphc35(ArgVector& args, int flag, const std::string& ppm, const std::string& target) = 0;
    virtual int graphc37(ArgVector& args, const std::string& pbm, const std::string& target) = 0;
    virtual int graphc40(const std::string& pbm, const std::string& target, int flag) = 0;
    virtual int hpgl1(ArgVector& args) = 0;                                                     // Tmhpgl 1
    virtual int rle2(ArgVector& args, const std::string& input, const std::string& output) = 0; // Tmrle 2
    virtual int rle3(ArgVector& args, const std::string& input, const std::string& output) = 0; // Tmrle 3
    virtual int hdf1(ArgVector& args) = 0;                                                      // Tmhdf 1
    virtual int hdf2(ArgVector& args) = 0;                                                      // Tmhdf 2
    // Why the last call failed, in the companion's words ("" when it said nothing).
    virtual std::string lastError() const = 0;
};

// The real libraries.
ChainCompanions& real_chain_companions();

}  // namespace tram
