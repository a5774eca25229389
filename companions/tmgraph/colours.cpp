// Colour names, geometry texts and text comparison of the classic interface.
#include <cstdio>
#include <cstring>

#include "magick_session.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph {
namespace {

MagickRealType quantum(unsigned value) { return static_cast<MagickRealType>(value) * QuantumRange / 255.0; }

// The custom colours: the 48 basic colours of the colour chooser, then one more.
constexpr CustomColour kCustom[] = {
    {"qx_1", 255, 128, 128}, {"qx_2", 255, 255, 128},  {"qx_3", 128, 255, 128},  {"qx_4", 0, 255, 128},
    {"qx_5", 128, 255, 255}, {"qx_6", 0, 128, 255},    {"qx_7", 255, 128, 192},  {"qx_8", 255, 128, 255},
    {"qx_9", 255, 0, 0},     {"qx_10", 255, 255, 0},   {"qx_11", 128, 255, 0},   {"qx_12", 0, 255, 64},
    {"qx_13", 0, 255, 255},  {"qx_14", 0, 128, 192},   {"qx_15", 128, 128, 192}, {"qx_16", 255, 0, 255},
    {"qx_17", 128, 64, 64},  {"qx_18", 255, 128, 64},  {"qx_19", 0, 255, 0},     {"qx_20", 0, 128, 128},
    {"qx_21", 0, 64, 128},   {"qx_22", 128, 128, 255}, {"qx_23", 128, 0, 64},    {"qx_24", 255, 0, 128},
    {"qx_25", 128, 0, 0},    {"qx_26", 255, 128, 0},   {"qx_27", 0, 128, 0},     {"qx_28", 0, 128, 64},
    {"qx_29", 0, 0, 255},    {"qx_30", 0, 0, 160},     {"qx_31", 128, 0, 128},   {"qx_32", 128, 0, 255},
    {"qx_33", 64, 0, 0},     {"qx_34", 128, 64, 0},    {"qx_35", 0, 64, 0},      {"qx_36", 0, 64, 64},
    {"qx_37", 0, 0, 128},    {"qx_38", 0, 0, 64},      {"qx_39", 64, 0, 64},     {"qx_40", 64, 0, 128},
    {"qx_41", 0, 0, 0},      {"qx_42", 128, 128, 0},   {"qx_43", 128, 128, 64},  {"qx_44", 128, 128, 128},
    {"qx_45", 64, 128, 128}, {"qx_46", 192, 192, 192}, {"qx_47", 64, 0, 64},     {"qx_48", 255, 255, 255},
    {"qx_49", 0, 1, 217},
};

}  // namespace

std::span<const CustomColour> custom_colours() { return kCustom; }

int QueryColorName(const PixelColour& colour, char* name) {
    detail::ensure_session();
    for (const CustomColour& c : kCustom) {
        if (c.red == colour.red && c.green == colour.green && c.blue == colour.blue) {
            std::snprintf(name, kColourNameSize, "%s", c.name);
            return 1;
        }
    }
    MagickPixelPacket pixel;
    GetMagickPixelPacket(nullptr, &pixel);
    pixel.depth = 8;
    pixel.red = quantum(colour.red);
    pixel.green = quantum(colour.green);
    pixel.blue = quantum(colour.blue);
    char found[MaxTextExtent] = {};
    ExceptionInfo* exception = AcquireExceptionInfo();
    // The lookup reads the depth of an image: an 8-bit one gives "#RRGGBB".
    ::Image* depth = AcquireImage(nullptr);
    depth->depth = 8;
    QueryMagickColorname(depth, &pixel, AllCompliance, found, exception);
    ::DestroyImage(depth);
    DestroyExceptionInfo(exception);
    std::snprintf(name, kColourNameSize, "%s", found);
    return 1;
}

bool IsGeometry(const char* text) { return text != nullptr && ::IsGeometry(text) != MagickFalse; }

std::string PostscriptGeometry(const char* text) {
    if (text == nullptr) return {};
    detail::ensure_session();
    char* page = GetPageGeometry(text);
    std::string result = page ? page : text;
    if (page) DestroyString(page);
    return result;
}

int Latin1Compare(const char* a, const char* b) { return LocaleCompare(a ? a : "", b ? b : ""); }

}  // namespace tmgraph

// Name lookup for the options: our custom names first, then the library's colours.
namespace tmgraph::detail {
using tmgraph::quantum;
bool colour_by_name(const std::string& name, MagickPixelPacket* pixel) {
    for (const CustomColour& c : kCustom) {
        if (LocaleCompare(name.c_str(), c.name) == 0) {
            GetMagickPixelPacket(nullptr, pixel);
            pixel->red = quantum(c.red);
            pixel->green = quantum(c.green);
            pixel->blue = quantum(c.blue);
            return true;
        }
    }
    ExceptionInfo* exception = AcquireExceptionInfo();
    bool ok = QueryMagickColor(name.c_str(), pixel, exception) != MagickFalse;
    DestroyExceptionInfo(exception);
    return ok;
}
}  // namespace tmgraph::detail
