// Operation 1: read a picture, reduce its colours by a mode, write it (types by name).
#include <cstring>
#include <string>

#include "tmgraphb/colour_map.h"

namespace tmgraphb {
namespace {

struct Mode {
    const char* name;
    int bits;
    enum { Grey, Vga, BlackWhite, TrueColour } palette;
};

const Mode kModes[] = {
    {"bw", 1, Mode::BlackWhite},
    {"vga", 4, Mode::Vga},
    {"4g", 4, Mode::Grey},
    {"8g", 8, Mode::Grey},
    {"24", 24, Mode::TrueColour},
};

// "name,options" into its two parts.
void split(const std::string& text, std::string& name, std::string& options) {
    size_t comma = text.find(',');
    name = text.substr(0, comma);
    options = comma == std::string::npos ? "" : text.substr(comma + 1);
}

}  // namespace

int op1(int argc, char** argv) {
    gbm_init();
    if (argc != 5 || !argv || !argv[1] || std::strcmp(argv[1], "-m") != 0 || !argv[2] || !argv[3] || !argv[4])
        return fail(kGbmErrBadArg, "bitmap command: expected -m mode input output");
    const Mode* mode = nullptr;
    for (const auto& m : kModes)
        if (std::strcmp(m.name, argv[2]) == 0) mode = &m;
    if (!mode) return fail(kGbmErrBadOption, std::string("bitmap command: unknown mode ") + argv[2]);
    std::string input, inOpts, output, outOpts;
    split(argv[3], input, inOpts);
    split(argv[4], output, outOpts);

    Picture src;
    int err = load_picture(input, src);
    if (err) return err;
    GbmRgb palette[256];
    switch (mode->palette) {
    case Mode::Grey: grey_palette(mode->bits, palette); break;
    case Mode::Vga: std::copy(vga_palette(), vga_palette() + 16, palette); break;
    case Mode::BlackWhite: palette[0] = {0, 0, 0}; palette[1] = {255, 255, 255}; break;
    case Mode::TrueColour: break;
    }
    Picture mapped;
    if (!map_to_palette(src, mode->bits, palette, mapped)) return fail(kGbmErrMem, "bitmap command: no memory");
    err = save_picture(output, mapped, outOpts.c_str());
    gbm_deinit();
    return err;
}

}  // namespace tmgraphb
