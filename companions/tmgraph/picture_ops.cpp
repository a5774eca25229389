// The picture operations over the library's own transforms, each picture of a list in turn.
// A new list replaces the old only once every picture of it was made.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <lcms2.h>

#include "codecs.h"
#include "common/imaging_name.h"
#include "target_pixels.h"
#include "tmgraph/picture_ops.h"

namespace tmgraph {
namespace {

::Image* mk(Image* image) { return reinterpret_cast<::Image*>(image); }

// Makes a new picture of each picture of *list with make; on the first failure the old
// list stays and false is returned with the library's reason under what.
bool each_new(Image** list, const std::string& what, const std::function<::Image*(::Image*, ExceptionInfo*)>& make) {
    detail::ensure_session();
    detail::clear_error();
    if (list == nullptr || *list == nullptr) return false;
    ExceptionInfo* exception = AcquireExceptionInfo();
    ::Image* out = nullptr;
    for (::Image* p = mk(*list); p != nullptr; p = p->next) {
        ::Image* q = make(p, exception);
        if (q == nullptr) {
            if (!detail::take_exception(what, exception) && LastError().empty()) detail::set_error(what, "failed");
            if (out) DestroyImageList(out);
            DestroyExceptionInfo(exception);
            return false;
        }
        AppendImageToList(&out, q);
    }
    DestroyExceptionInfo(exception);
    DestroyImageList(mk(*list));
    *list = reinterpret_cast<Image*>(GetFirstImageInList(out));
    return true;
}

// Changes each picture in place; false (and the reason) from the first that fails.
bool each_in_place(Image** list, const std::string& what, const std::function<bool(::Image*, ExceptionInfo*)>& change) {
    detail::ensure_session();
    detail::clear_error();
    if (list == nullptr || *list == nullptr) return false;
    ExceptionInfo* exception = AcquireExceptionInfo();
    bool ok = true;
    for (::Image* p = mk(*list); p != nullptr && ok; p = p->next) ok = change(p, exception);
    if (!ok && !detail::take_exception(what, exception) && LastError().empty()) detail::set_error(what, "failed");
    DestroyExceptionInfo(exception);
    return ok;
}

// A cut or turned picture starts at the canvas's corner: no offset is written with it.
void repage(::Image* p) { p->page = RectangleInfo{0, 0, 0, 0}; }

// Where a box of size inner lies in outer at gravity (and margin from the edges it keeps to).
std::pair<long, long> placed(Gravity g, std::size_t outerW, std::size_t outerH, std::size_t innerW, std::size_t innerH,
                             long margin = 0) {
    const long freeX = static_cast<long>(outerW) - static_cast<long>(innerW);
    const long freeY = static_cast<long>(outerH) - static_cast<long>(innerH);
    long x = freeX / 2, y = freeY / 2;
    if (g == Gravity::NorthWest || g == Gravity::West || g == Gravity::SouthWest) x = margin;
    if (g == Gravity::NorthEast || g == Gravity::East || g == Gravity::SouthEast) x = freeX - margin;
    if (g == Gravity::NorthWest || g == Gravity::North || g == Gravity::NorthEast) y = margin;
    if (g == Gravity::SouthWest || g == Gravity::South || g == Gravity::SouthEast) y = freeY - margin;
    return {x, y};
}

struct FilterRow {
    const char* name;
    FilterTypes filter;
};
constexpr FilterRow kFilters[] = {{"lanczos", LanczosFilter},   {"mitchell", MitchellFilter},
                                  {"triangle", TriangleFilter}, {"catrom", CatromFilter},
                                  {"box", BoxFilter},           {"point", PointFilter}};

const FilterRow* filter_row(const std::string& name) {
    for (const FilterRow& r : kFilters)
        if (LocaleCompare(name.c_str(), r.name) == 0) return &r;
    return nullptr;
}

}  // namespace

PictureSize ListSize(const Image* list) { return {ImageColumns(list), ImageRows(list)}; }

PictureSize ResizedSize(const std::string& geometry, PictureSize from) {
    detail::ensure_session();
    if (geometry.empty() || !IsGeometry(geometry.c_str()) || from.width == 0 || from.height == 0) return {};
    ssize_t x = 0, y = 0;
    size_t w = from.width, h = from.height;
    const MagickStatusType flags = ParseMetaGeometry(geometry.c_str(), &x, &y, &w, &h);
    // An offset belongs to a crop, not to a size.
    if ((flags & (XValue | YValue)) != 0 || w == 0 || h == 0) return {};
    return {w, h};
}

bool IsResizeFilter(const std::string& name) { return filter_row(name) != nullptr; }

bool Resize(Image** list, const std::string& geometry, const std::string& filter) {
    const FilterRow* row = filter_row(filter.empty() ? "lanczos" : filter);
    if (row == nullptr) {
        detail::set_error("resize", "no filter " + filter);
        return false;
    }
    return each_new(list, "resize " + geometry, [&](::Image* p, ExceptionInfo* e) -> ::Image* {
        const PictureSize to = ResizedSize(geometry, {p->columns, p->rows});
        if (to.width == 0) {
            detail::set_error("resize", "\"" + geometry + "\" is no size");
            return nullptr;
        }
        if (to.width == p->columns && to.height == p->rows) return CloneImage(p, 0, 0, MagickTrue, e);
        return ResizeImage(p, to.width, to.height, row->filter, 1.0, e);
    });
}

bool CropToAspect(Image** list, std::size_t w, std::size_t h, Gravity gravity) {
    if (w == 0 || h == 0) {
        detail::set_error("crop", "an aspect of 0");
        return false;
    }
    return each_new(list, "crop", [&](::Image* p, ExceptionInfo* e) -> ::Image* {
        // The widest box of w:h that the picture holds, rounded to whole pixels.
        std::size_t boxW = p->columns, boxH = static_cast<std::size_t>(std::llround(double(p->columns) * h / w));
        if (boxH > p->rows) {
            boxH = p->rows;
            boxW = static_cast<std::size_t>(std::llround(double(p->rows) * w / h));
        }
        boxW = std::clamp<std::size_t>(boxW, 1, p->columns);
        boxH = std::clamp<std::size_t>(boxH, 1, p->rows);
        const auto [x, y] = placed(gravity, p->columns, p->rows, boxW, boxH);
        const RectangleInfo box{boxW, boxH, x, y};
        ::Image* q = CropImage(p, &box, e);
        if (q) repage(q);
        return q;
    });
}

bool CropToBox(Image** list, std::size_t width, std::size_t height, long x, long y) {
    return each_new(list, "crop", [&](::Image* p, ExceptionInfo* e) -> ::Image* {
        if (width == 0 || height == 0 || x < 0 || y < 0 || x + width > p->columns || y + height > p->rows) {
            detail::set_error("crop", "the box " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                                          std::to_string(x) + "+" + std::to_string(y) + " is not inside the picture (" +
                                          std::to_string(p->columns) + "x" + std::to_string(p->rows) + ")");
            return nullptr;
        }
        const RectangleInfo box{width, height, x, y};
        ::Image* q = CropImage(p, &box, e);
        if (q) repage(q);
        return q;
    });
}

bool Rotate(Image** list, int degrees) {
    if (degrees != 90 && degrees != 180 && degrees != 270) {
        detail::set_error("rotate", "only 90, 180 or 270 degrees");
        return false;
    }
    return each_new(list, "rotate", [&](::Image* p, ExceptionInfo* e) {
        ::Image* q = RotateImage(p, degrees, e);
        if (q) repage(q);
        return q;
    });
}

bool Flip(Image** list, bool vertical) {
    return each_new(list, "flip",
                    [&](::Image* p, ExceptionInfo* e) { return vertical ? FlipImage(p, e) : FlopImage(p, e); });
}

bool Trim(Image** list, double fuzzPercent) {
    return each_new(list, "trim", [&](::Image* p, ExceptionInfo* e) {
        const double saved = p->fuzz;
        p->fuzz = QuantumRange * std::clamp(fuzzPercent, 0.0, 100.0) / 100.0;
        // A picture of one colour is all border: it stays as it is, not a single pixel.
        const RectangleInfo box = GetImageBoundingBox(p, e);
        if (box.width == 0 || box.height == 0 || box.width > p->columns || box.height > p->rows) {
            p->fuzz = saved;
            return CloneImage(p, 0, 0, MagickTrue, e);
        }
        ::Image* q = TrimImage(p, e);
        p->fuzz = saved;
        if (q) {
            q->fuzz = saved;
            repage(q);
        }
        return q;
    });
}

bool IsColour(const std::string& colour) {
    detail::ensure_session();
    MagickPixelPacket pixel;
    return !colour.empty() && detail::colour_by_name(colour, &pixel);
}

bool Pad(Image** list, std::size_t width, std::size_t height, const std::string& colour, Gravity gravity) {
    MagickPixelPacket pixel;
    detail::ensure_session();
    if (!detail::colour_by_name(colour.empty() ? "white" : colour, &pixel)) {
        detail::set_error("pad", "no colour " + colour);
        return false;
    }
    return each_new(list, "pad", [&](::Image* p, ExceptionInfo* e) -> ::Image* {
        if (p->columns > width || p->rows > height) {
            detail::set_error("pad", "the picture (" + std::to_string(p->columns) + "x" + std::to_string(p->rows) +
                                         ") is larger than " + std::to_string(width) + "x" + std::to_string(height) +
                                         "; resize it first");
            return nullptr;
        }
        ::Image* q = CloneImage(p, 0, 0, MagickTrue, e);
        if (q == nullptr) return nullptr;
        q->background_color.red = ClampToQuantum(pixel.red);
        q->background_color.green = ClampToQuantum(pixel.green);
        q->background_color.blue = ClampToQuantum(pixel.blue);
        q->background_color.opacity = ClampToQuantum(pixel.opacity);
        if (pixel.opacity != OpaqueOpacity) SetImageAlphaChannel(q, OpaqueAlphaChannel);
        const auto [x, y] = placed(gravity, width, height, p->columns, p->rows);
        const RectangleInfo canvas{width, height, -x, -y};
        ::Image* r = ExtentImage(q, &canvas, e);
        DestroyImage(q);
        if (r) repage(r);
        return r;
    });
}

bool ToGrey(Image** list) {
    return each_in_place(list, "grey", [](::Image* p, ExceptionInfo*) {
        if (p->colorspace == CMYKColorspace) TransformImageColorspace(p, sRGBColorspace);
        return TransformImageColorspace(p, GRAYColorspace) != MagickFalse;
    });
}

bool AutoOrient(Image** list, bool* turned) {
    detail::ensure_session();
    if (list == nullptr || *list == nullptr) return false;
    bool any = false;
    for (::Image* p = mk(*list); p; p = p->next)
        any |= p->orientation > TopLeftOrientation && p->orientation <= LeftBottomOrientation;
    if (turned) *turned = any;
    if (!any) return true;
    ExceptionInfo* exception = AcquireExceptionInfo();
    *list = reinterpret_cast<Image*>(detail::upright(mk(*list), exception));
    DestroyExceptionInfo(exception);
    return true;
}

namespace {

uint16_t to_short(Quantum q) { return static_cast<uint16_t>(std::lround(double(q) * 65535.0 / QuantumRange)); }
Quantum from_short(uint16_t v) { return ClampToQuantum(double(v) * QuantumRange / 65535.0); }

// One picture from its profile's space to sRGB, row by row, 16 bits a sample.
bool profile_to_srgb(::Image* p, ExceptionInfo* e, bool* converted) {
    const StringInfo* icc = GetImageProfile(p, "icc");
    if (icc == nullptr) {
        // CMYK without a profile: the library's own formulas are all there is.
        if (p->colorspace == CMYKColorspace) {
            *converted = true;
            return TransformImageColorspace(p, sRGBColorspace) != MagickFalse;
        }
        return true;
    }
    cmsHPROFILE in =
        cmsOpenProfileFromMem(GetStringInfoDatum(icc), static_cast<cmsUInt32Number>(GetStringInfoLength(icc)));
    if (in == nullptr) {
        detail::set_error("srgb", "the embedded colour profile cannot be read (lcms2)");
        return false;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(in);
    const bool cmyk = space == cmsSigCmykData && p->colorspace == CMYKColorspace;
    const bool grey = space == cmsSigGrayData;
    if (!(cmyk || grey || space == cmsSigRgbData)) {
        cmsCloseProfile(in);
        detail::set_error("srgb", "the embedded colour profile is of a colour space this conversion does not take");
        return false;
    }
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    const cmsUInt32Number inFormat = cmyk ? TYPE_CMYK_16 : grey ? TYPE_GRAY_16 : TYPE_RGB_16;
    cmsHTRANSFORM t = cmsCreateTransform(in, inFormat, out, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    if (t == nullptr) {
        detail::set_error("srgb", "no transform from the embedded colour profile to sRGB (lcms2)");
        return false;
    }
    const std::size_t w = p->columns, h = p->rows, channels = cmyk ? 4 : grey ? 1 : 3;
    std::vector<uint16_t> source(w * h * channels), target(w * h * 3);
    SetImageStorageClass(p, DirectClass);
    bool ok = true;
    CacheView* view = AcquireAuthenticCacheView(p, e);
    for (std::size_t y = 0; y < h && ok; ++y) {
        const PixelPacket* q = GetCacheViewVirtualPixels(view, 0, static_cast<ssize_t>(y), w, 1, e);
        const IndexPacket* k = cmyk ? GetCacheViewVirtualIndexQueue(view) : nullptr;
        if (q == nullptr || (cmyk && k == nullptr)) {
            ok = false;
            break;
        }
        uint16_t* s = &source[y * w * channels];
        for (std::size_t x = 0; x < w; ++x, ++q) {
            if (grey) {
                *s++ = to_short(GetPixelRed(q));
                continue;
            }
            *s++ = to_short(GetPixelRed(q));
            *s++ = to_short(GetPixelGreen(q));
            *s++ = to_short(GetPixelBlue(q));
            if (cmyk) *s++ = to_short(GetPixelIndex(k + x));
        }
    }
    DestroyCacheView(view);
    if (ok) cmsDoTransform(t, source.data(), target.data(), static_cast<cmsUInt32Number>(w * h));
    cmsDeleteTransform(t);
    if (!ok) return false;
    // The samples are sRGB now: the picture says so, and loses its black channel.
    p->colorspace = sRGBColorspace;
    if (p->type == ColorSeparationType || p->type == ColorSeparationMatteType || p->type == GrayscaleType)
        p->type = UndefinedType;
    view = AcquireAuthenticCacheView(p, e);
    for (std::size_t y = 0; y < h && ok; ++y) {
        PixelPacket* q = GetCacheViewAuthenticPixels(view, 0, static_cast<ssize_t>(y), w, 1, e);
        if (q == nullptr) {
            ok = false;
            break;
        }
        const uint16_t* s = &target[y * w * 3];
        for (std::size_t x = 0; x < w; ++x, ++q) {
            SetPixelRed(q, from_short(*s++));
            SetPixelGreen(q, from_short(*s++));
            SetPixelBlue(q, from_short(*s++));
        }
        ok = SyncCacheViewAuthenticPixels(view, e) != MagickFalse;
    }
    DestroyCacheView(view);
    if (ok) {
        if (StringInfo* old = RemoveImageProfile(p, "icc")) DestroyStringInfo(old);
        if (StringInfo* old = RemoveImageProfile(p, "icm")) DestroyStringInfo(old);
        *converted = true;
    }
    return ok;
}

}  // namespace

bool ToSrgb(Image** list, bool* converted) {
    bool any = false;
    const bool ok =
        each_in_place(list, "srgb", [&](::Image* p, ExceptionInfo* e) { return profile_to_srgb(p, e, &any); });
    if (converted) *converted = any;
    return ok;
}

namespace {

const char* gravity_name(Gravity g) {
    switch (g) {
        case Gravity::NorthWest:
            return "NorthWest";
        case Gravity::North:
            return "North";
        case Gravity::NorthEast:
            return "NorthEast";
        case Gravity::West:
            return "West";
        case Gravity::Centre:
            return "Center";
        case Gravity::East:
            return "East";
        case Gravity::SouthWest:
            return "SouthWest";
        case Gravity::South:
            return "South";
        default:
            return "SouthEast";
    }
}

constexpr const char* kMarkFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The mark's opacity over what alpha it has.
bool fade(::Image* mark, int opacityPercent, ExceptionInfo* e) {
    if (!mark->matte) SetImageAlphaChannel(mark, OpaqueAlphaChannel);
    const double keep = std::clamp(opacityPercent, 0, 100) / 100.0;
    CacheView* view = AcquireAuthenticCacheView(mark, e);
    bool ok = true;
    for (ssize_t y = 0; y < static_cast<ssize_t>(mark->rows) && ok; ++y) {
        PixelPacket* q = GetCacheViewAuthenticPixels(view, 0, y, mark->columns, 1, e);
        if (q == nullptr) break;
        for (std::size_t x = 0; x < mark->columns; ++x, ++q) {
            const double alpha = (QuantumRange - static_cast<double>(q->opacity)) * keep;
            q->opacity = ClampToQuantum(QuantumRange - alpha);
        }
        ok = SyncCacheViewAuthenticPixels(view, e) != MagickFalse;
    }
    DestroyCacheView(view);
    return ok;
}

bool text_mark(::Image* p, const Watermark& mark, ExceptionInfo* e) {
    DrawInfo* draw = CloneDrawInfo(nullptr, nullptr);
    CloneString(&draw->text, mark.text.c_str());
    if (FILE* f = std::fopen(kMarkFont, "rb")) {
        std::fclose(f);
        CloneString(&draw->font, kMarkFont);
    }
    // The size that makes the text scalePercent of the picture's width.
    draw->pointsize = 100;
    TypeMetric metric{};
    bool ok = GetMultilineTypeMetrics(p, draw, &metric) != MagickFalse && metric.width > 0;
    if (ok) {
        const double wanted = p->columns * std::clamp(mark.scalePercent, 1, 100) / 100.0;
        draw->pointsize = std::max(4.0, 100.0 * wanted / metric.width);
        QueryColorDatabase("white", &draw->fill, e);
        QueryColorDatabase("black", &draw->stroke, e);
        draw->stroke_width = std::max(1.0, draw->pointsize / 30);
        const Quantum alpha = ClampToQuantum(QuantumRange * (1.0 - std::clamp(mark.opacityPercent, 0, 100) / 100.0));
        draw->fill.opacity = alpha;
        draw->stroke.opacity = alpha;
        draw->gravity =
            static_cast<GravityType>(ParseCommandOption(MagickGravityOptions, MagickFalse, gravity_name(mark.gravity)));
        // The margin keeps the mark off the edges it lies on, not off the middle.
        const Gravity g = mark.gravity;
        const bool side = g != Gravity::North && g != Gravity::Centre && g != Gravity::South;
        const bool end = g != Gravity::West && g != Gravity::Centre && g != Gravity::East;
        const std::string offset =
            "+" + std::to_string(side ? mark.margin : 0) + "+" + std::to_string(end ? mark.margin : 0);
        CloneString(&draw->geometry, offset.c_str());
        ok = AnnotateImage(p, draw) != MagickFalse;
    }
    if (!ok) detail::take_exception("watermark", &p->exception);
    if (!ok && LastError().empty()) detail::set_error("watermark", "the text cannot be drawn (no font?)");
    DestroyDrawInfo(draw);
    return ok;
}

}  // namespace

bool AddWatermark(Image** list, const Watermark& mark) {
    detail::ensure_session();
    detail::clear_error();
    if (list == nullptr || *list == nullptr) return false;
    ::Image* picture = nullptr;
    if (!mark.picture.empty()) {
        ImageInfo info;
        GetImageInfo(&info);
        info.filename = mark.picture;
        info.scenes = 1;
        picture = mk(ReadImage(&info));
        if (picture == nullptr) {
            // The reader's words name the file: it is named once, before them.
            std::string why = LastError();
            const std::string file = tram::unescape_imaging_percent(mark.picture);
            for (const std::string& prefix : {std::string("Tmgraph: ") + file + ": ", std::string("Tmgraph: ")})
                if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
            detail::set_error("watermark",
                              "the picture " + file + " cannot be read" + (why.empty() ? "" : " (" + why + ")"));
            return false;
        }
    }
    const bool ok = each_in_place(list, "watermark", [&](::Image* p, ExceptionInfo* e) {
        if (picture == nullptr) return text_mark(p, mark, e);
        const double wanted = std::max(1.0, p->columns * std::clamp(mark.scalePercent, 1, 100) / 100.0);
        const std::size_t w = static_cast<std::size_t>(std::lround(wanted));
        const std::size_t h =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(wanted * picture->rows / picture->columns)));
        ::Image* scaled = ResizeImage(picture, w, h, LanczosFilter, 1.0, e);
        if (scaled == nullptr || !fade(scaled, mark.opacityPercent, e)) {
            if (scaled) DestroyImage(scaled);
            return false;
        }
        if (p->colorspace == GRAYColorspace) TransformImageColorspace(scaled, GRAYColorspace);
        const auto [x, y] = placed(mark.gravity, p->columns, p->rows, w, h, static_cast<long>(mark.margin));
        const bool done = CompositeImage(p, OverCompositeOp, scaled, x, y) != MagickFalse;
        DestroyImage(scaled);
        return done;
    });
    if (picture) DestroyImageList(picture);
    return ok;
}

}  // namespace tmgraph
