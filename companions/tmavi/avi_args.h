#pragma once
// The options of the AVI-to-MPEG conversion.
#include <string>

namespace tmavi {

struct AviOptions {
    bool videoOnly = false;     // the film without its sound
    int width = 0, height = 0;  // 16 to 4095 each; both 0 keeps the AVI's size
    bool ignoreErrors = false;  // skip frames that do not decode
    int layer = 2;              // MPEG audio layer 1 to 3; 0 (an unset setting) is layer 2
    int vbv = 0;                // VBV buffer in units of 16 kbit, cut to 1023; 0 = the encoder's own
    int audioBitRate = 0;       // audio bit rate in kbit/s, at most 448; 0 = the layer's usual rate
};

// Brings the options to what the encoder takes (an unset layer, a VBV buffer beyond the
// field), or false with a message that names the option out of range.
bool check_avi_options(AviOptions& options, std::string& error);

}  // namespace tmavi
