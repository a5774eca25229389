#include "tmavi/avi_args.h"

#include <cstdlib>
#include <cstring>

namespace tmavi {
namespace {

bool number(const char* text, long low, long high, int& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

bool parse_avi_args(int argc, char** argv, AviOptions& o, std::string& error) {
    auto value = [&](int& i) -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a || a[0] != '-' || a[1] == '\0') continue;
        std::string sw = a;
        if (sw == "-n") {
            o.videoOnly = true;
        } else if (sw == "-e") {
            o.ignoreErrors = true;
        } else if (sw == "-x") {
            // accepted without effect
        } else if (sw == "-c") {
            if (!number(value(i), 0, 4095, o.width) || !number(value(i), 0, 4095, o.height) ||
                (o.width != 0 && o.width < 16) || (o.height != 0 && o.height < 16) ||
                ((o.width == 0) != (o.height == 0))) {
                error = "-c needs a width and a height from 16 to 4095";
                return false;
            }
        } else if (sw == "-l") {
            // 0 is what an unset layer setting holds: the default layer.
            if (!number(value(i), 0, 3, o.layer)) {
                error = "-l needs an audio layer";
                return false;
            }
            if (o.layer == 0) o.layer = 2;
        } else if (sw == "-b") {
            // Layer I reaches 448 kbit/s, Layer II 384; the encoder checks the layer's list.
            if (!number(value(i), 0, 448, o.audioBitRate)) {
                error = "-b needs an audio bit rate in kbit/s";
                return false;
            }
        } else if (sw == "-y") {
            // The field holds at most 1023 units; larger sizes are cut to it.
            if (!number(value(i), 0, 1L << 30, o.vbv)) {
                error = "-y needs a VBV buffer size";
                return false;
            }
            if (o.vbv > 1023) o.vbv = 1023;
        } else {
            error = "unknown switch " + sw;
            return false;
        }
    }
    return true;
}

}  // namespace tmavi
