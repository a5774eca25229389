#include "tmavi/avi_args.h"

namespace tmavi {

bool check_avi_options(AviOptions& o, std::string& error) {
    auto side = [](int v) { return v == 0 || (v >= 16 && v <= 4095); };
    if (!side(o.width) || !side(o.height) || (o.width == 0) != (o.height == 0)) {
        error = "the frame size needs a width and a height from 16 to 4095";
        return false;
    }
    if (o.layer < 0 || o.layer > 3) {
        error = "the audio layer must be 1, 2 or 3";
        return false;
    }
    if (o.layer == 0) o.layer = 2;
    // Layer I reaches 448 kbit/s, Layer II 384; the encoder checks the layer's list.
    if (o.audioBitRate < 0 || o.audioBitRate > 448) {
        error = "the audio bit rate must be at most 448 kbit/s";
        return false;
    }
    if (o.vbv < 0 || o.vbv > (1 << 30)) {
        error = "the VBV buffer size is out of range";
        return false;
    }
    // The field holds at most 1023 units; larger sizes are cut to it.
    if (o.vbv > 1023) o.vbv = 1023;
    return true;
}

}  // namespace tmavi
