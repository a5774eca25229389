// What every target gets before its writer sees it: pictures upright (the camera's
// orientation applied, the tag then "top left"), and transparency kept only where the
// format holds it; elsewhere blended onto white rather than dropped (a writer that drops
// alpha shows the colour stored under transparent pixels, mostly black).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "target_pixels.h"

namespace tmgraph::detail {
namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool listed(const char* const* names, std::size_t n, const std::string& magick) {
    return std::any_of(names, names + n, [&](const char* name) { return magick == name; });
}

// Writers that store a full alpha channel.
constexpr const char* kFullAlpha[] = {"PNG",  "PNG32", "PNG64", "MNG", "TIFF", "TIFF64", "PTIF", "PSD", "MIFF", "TGA",
                                      "ICB",  "VDA",   "VST",   "SGI", "VIFF", "SUN",    "PCX",  "DCX", "BMP",  "ICO",
                                      "ICON", "CUR",   "PAM",   "AVS", "PDF",  "EPDF",   "WEBP", "JNG"};
// Writers that store one transparent colour: fully transparent pixels stay so.
constexpr const char* kBinaryAlpha[] = {"GIF", "GIF87", "XPM"};

}  // namespace

AlphaRule alpha_rule(const std::string& magick) {
    const std::string m = upper(magick);
    if (listed(kFullAlpha, std::size(kFullAlpha), m)) return AlphaRule::Keep;
    if (listed(kBinaryAlpha, std::size(kBinaryAlpha), m)) return AlphaRule::KeepTransparent;
    return AlphaRule::Blend;
}

::Image* upright(::Image* list, ExceptionInfo* exception) {
    ::Image* out = nullptr;
    bool turned = false;
    for (::Image* p = list; p; p = p->next)
        if (p->orientation > TopLeftOrientation && p->orientation <= LeftBottomOrientation) turned = true;
    if (!turned) return list;
    for (::Image* p = list; p; p = p->next) {
        ::Image* q = p->orientation > TopLeftOrientation && p->orientation <= LeftBottomOrientation
                         ? AutoOrientImage(p, p->orientation, exception)
                         : CloneImage(p, 0, 0, MagickTrue, exception);
        if (q == nullptr) {
            if (out) DestroyImageList(out);
            return list;  // out of memory: written as stored rather than not at all
        }
        q->orientation = TopLeftOrientation;
        // The EXIF block a writer copies says "top left" too.
        SyncImageProfiles(q);
        DeleteImageProperty(q, "exif:Orientation");
        AppendImageToList(&out, q);
    }
    DestroyImageList(list);
    return GetFirstImageInList(out);
}

void apply_alpha_rule(::Image* list, AlphaRule rule, ExceptionInfo* exception) {
    if (rule == AlphaRule::Keep) return;
    for (::Image* p = list; p; p = p->next) {
        if (!p->matte) continue;
        // White is full in every channel only for red, green and blue (or grey): a picture
        // already in another space (CMYK, YCbCr) is left to its writer.
        const ColorspaceType space = p->colorspace;
        if (space != RGBColorspace && space != sRGBColorspace && space != GRAYColorspace &&
            space != TransparentColorspace && space != UndefinedColorspace)
            continue;
        SetImageStorageClass(p, DirectClass);
        CacheView* view = AcquireAuthenticCacheView(p, exception);
        bool transparentLeft = false;
        for (ssize_t y = 0; y < static_cast<ssize_t>(p->rows); ++y) {
            PixelPacket* q = GetCacheViewAuthenticPixels(view, 0, y, p->columns, 1, exception);
            if (q == nullptr) break;
            for (size_t x = 0; x < p->columns; ++x, ++q) {
                const double t = static_cast<double>(q->opacity) / QuantumRange;  // 1: fully transparent
                if (rule == AlphaRule::KeepTransparent && q->opacity == QuantumRange) {
                    transparentLeft = true;
                    continue;
                }
                if (q->opacity != OpaqueOpacity) {
                    const auto blend = [t](Quantum c) {
                        return static_cast<Quantum>(c * (1.0 - t) + static_cast<double>(QuantumRange) * t + 0.5);
                    };
                    q->red = blend(q->red);
                    q->green = blend(q->green);
                    q->blue = blend(q->blue);
                }
                q->opacity = OpaqueOpacity;
            }
            if (SyncCacheViewAuthenticPixels(view, exception) == MagickFalse) break;
        }
        DestroyCacheView(view);
        if (!transparentLeft) p->matte = MagickFalse;
    }
}

bool icon_to_cursor(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[6] = {};
    if (!f.read(reinterpret_cast<char*>(header), 6) || header[0] || header[1] || header[2] != 1 || header[3])
        return false;
    const int count = header[4] | header[5] << 8;
    f.seekp(2);
    f.put(2);
    for (int i = 0; i < count; ++i) {
        f.seekp(6 + 16 * i + 4);  // planes and bit count of an icon: the hot spot of a cursor
        for (int b = 0; b < 4; ++b) f.put(0);
    }
    return static_cast<bool>(f.flush());
}

}  // namespace tmgraph::detail
