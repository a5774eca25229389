// The colour reduction: read a picture, map its colours by a mode, write it (types by name).
#include <cstring>
#include <string>

#include "tmgraphb/colour_map.h"

namespace tmgraphb {
namespace {

struct Mode {
    ColourMode mode;
    int bits;
    enum { Grey, Vga, BlackWhite, TrueColour } palette;
};

const Mode kModes[] = {
    {ColourMode::BlackWhite, 1, Mode::BlackWhite},
    {ColourMode::Vga, 4, Mode::Vga},
    {ColourMode::Grey4, 4, Mode::Grey},
    {ColourMode::Grey8, 8, Mode::Grey},
    {ColourMode::TrueColour, 24, Mode::TrueColour},
};

tram::WriteResult result_of(int err) {
    return err == kGbmOk ? tram::WriteResult::written() : tram::WriteResult::failed(last_error());
}

// "name,options" into its two parts.
void split(const std::string& text, std::string& name, std::string& options) {
    size_t comma = text.find(',');
    name = text.substr(0, comma);
    options = comma == std::string::npos ? "" : text.substr(comma + 1);
}

}  // namespace

tram::WriteResult reduce_colours(const std::string& inputSpec, const std::string& outputSpec, ColourMode colours) {
    gbm_init();
    const Mode* mode = nullptr;
    for (const auto& m : kModes)
        if (m.mode == colours) mode = &m;
    if (!mode) return result_of(fail(kGbmErrBadOption, "bitmap command: unknown mode"));
    if (inputSpec.empty() || outputSpec.empty()) return result_of(fail(kGbmErrBadArg, "bitmap command: no file name"));
    std::string input, inOpts, output, outOpts;
    split(inputSpec, input, inOpts);
    split(outputSpec, output, outOpts);

    Picture src;
    int err = load_picture(input, src);
    if (err) return result_of(err);
    GbmRgb palette[256];
    switch (mode->palette) {
        case Mode::Grey:
            grey_palette(mode->bits, palette);
            break;
        case Mode::Vga:
            std::copy(vga_palette(), vga_palette() + 16, palette);
            break;
        case Mode::BlackWhite:
            palette[0] = {0, 0, 0};
            palette[1] = {255, 255, 255};
            break;
        case Mode::TrueColour:
            break;
    }
    Picture mapped;
    if (!map_to_palette(src, mode->bits, palette, mapped))
        return result_of(fail(kGbmErrMem, "bitmap command: no memory"));
    err = save_picture(output, mapped, outOpts.c_str());
    gbm_deinit();
    return result_of(err);
}

}  // namespace tmgraphb
