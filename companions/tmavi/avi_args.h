#pragma once
// The switches of the AVI-to-MPEG operation.
#include <string>

namespace tmavi {

struct AviOptions {
    bool videoOnly = false;     // -n
    int width = 0, height = 0;  // -c W H; 0 keeps the AVI's size
    bool ignoreErrors = false;  // -e: skip frames that do not decode
    int layer = 2;              // -l: MPEG audio layer
    int vbv = 0;                // -y: VBV buffer in units of 16 kbit; 0 = the encoder's own
    int audioBitRate = 0;       // -b: audio bit rate in kbit/s; 0 = the layer's usual rate
    // -x (no MMX) is accepted: the libraries pick their own instruction sets here.
};

// Reads argv[1..argc-1]; arguments that are not switches (the source and target named
// again at the end) are passed over. false with a message for an unknown switch, a
// missing value or a value out of range.
bool parse_avi_args(int argc, char** argv, AviOptions& options, std::string& error);

}  // namespace tmavi
