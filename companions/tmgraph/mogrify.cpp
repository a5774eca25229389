// The classic options: one table of their names and values, read into the record before an
// input (SetRecordOption) and applied to read images with library calls (MogrifyImages; the
// library's own command-line parser has other options and other value rules).
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>

#include "codecs.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph {
namespace {

using detail::colour_by_name;

struct Context {
    ImageInfo* info;
    ::Image** images;
    ExceptionInfo* exception;
};

// Each option gets the sign ('-' or '+') and its value (nullptr when it is the last
// element); it returns false when it failed. values: whether the option takes a value.
using Apply = bool (*)(Context&, char sign, const char* value);

// Whether text begins with a number, as the record's numeric options require.
bool reads_as_number(const char* text) {
    char* end = nullptr;
    std::strtol(text, &end, 10);
    return end != text;
}

bool number(const char* value, long* out) {
    if (value == nullptr || *value == '\0') return false;
    char* end = nullptr;
    *out = std::strtol(value, &end, 10);
    return end != value;
}

template <typename F>
void each(Context& c, F f) {
    for (::Image* p = *c.images; p; p = p->next) f(p);
}

bool apply_colors(Context& c, char sign, const char* value) {
    long n = 0;
    if (sign != '-') return true;
    if (!number(value, &n)) return false;
    if (n <= 0) return true;
    QuantizeInfo q;
    GetQuantizeInfo(&q);
    q.number_colors = static_cast<size_t>(n);
    return QuantizeImages(&q, *c.images) != MagickFalse;
}

bool apply_monochrome(Context& c, char sign, const char*) {
    if (sign != '-') return true;
    // One bit a pixel: writers that keep the source's depth (TIFF) would write 16.
    each(c, [](::Image* p) {
        SetImageType(p, BilevelType);
        SetImageDepth(p, 1);
    });
    return true;
}

bool apply_geometry(Context& c, char sign, const char* value) {
    if (sign != '-' || value == nullptr) return sign != '-';
    ::Image* out = nullptr;
    for (::Image* p = *c.images; p; p = p->next) {
        RectangleInfo g = {p->columns, p->rows, 0, 0};
        ParseMetaGeometry(value, &g.x, &g.y, &g.width, &g.height);
        ::Image* resized = (g.width == p->columns && g.height == p->rows)
                               ? CloneImage(p, 0, 0, MagickTrue, c.exception)
                               : ResizeImage(p, g.width, g.height, p->filter, p->blur, c.exception);
        if (resized == nullptr) {
            if (out) DestroyImageList(out);
            return false;
        }
        AppendImageToList(&out, resized);
    }
    DestroyImageList(*c.images);
    *c.images = GetFirstImageInList(out);
    return true;
}

int interlace_code(const char* value) {
    struct Row {
        const char* name;
        int code;
    };
    static constexpr Row kRows[] = {{"None", kNoInterlace},
                                    {"Line", kLineInterlace},
                                    {"Plane", kPlaneInterlace},
                                    {"Partition", kPartitionInterlace}};
    for (const Row& r : kRows)
        if (value && LocaleCompare(value, r.name) == 0) return r.code;
    return kUndefinedInterlace;
}

// The colour spaces by name; the record's colorspace field is the row number from 1
// (0: undefined).
struct ColourspaceRow {
    const char* name;
    ColorspaceType type;
};
constexpr ColourspaceRow kColourspaces[] = {
    {"rgb", RGBColorspace},   {"gray", GRAYColorspace}, {"transparent", TransparentColorspace},
    {"ohta", OHTAColorspace}, {"xyz", XYZColorspace},   {"ycbcr", YCbCrColorspace},
    {"ycc", YCCColorspace},   {"yiq", YIQColorspace},   {"ypbpr", YPbPrColorspace},
    {"yuv", YUVColorspace},   {"cmyk", CMYKColorspace}, {"srgb", sRGBColorspace}};

int colourspace_code(const char* value) {
    for (std::size_t i = 0; i < std::size(kColourspaces); ++i)
        if (value && LocaleCompare(value, kColourspaces[i].name) == 0) return static_cast<int>(i) + 1;
    return 0;
}

bool apply_interlace(Context& c, char sign, const char* value) {
    int code = sign == '-' ? interlace_code(value) : kNoInterlace;
    each(c, [&](::Image* p) { p->interlace = static_cast<InterlaceType>(code); });
    return true;
}

bool apply_quality(Context& c, char sign, const char* value) {
    long q = 75;
    if (sign == '-' && !number(value, &q)) return false;
    each(c, [&](::Image* p) { p->quality = static_cast<size_t>(q); });
    return true;
}

bool apply_colorspace(Context& c, char sign, const char* value) {
    if (sign != '-') return true;
    const int code = colourspace_code(value);
    const ColorspaceType type = code ? kColourspaces[code - 1].type : UndefinedColorspace;
    if (type == UndefinedColorspace) return true;
    // A grey JPEG is written from a grey image; the other spaces transform the samples.
    each(c, [&](::Image* p) {
        if (type == GRAYColorspace)
            SetImageType(p, GrayscaleType);
        else if (type != RGBColorspace && type != sRGBColorspace)
            TransformImageColorspace(p, type);
    });
    return true;
}

bool apply_transparent(Context& c, char sign, const char* value) {
    if (sign != '-' || value == nullptr) return sign != '-';
    MagickPixelPacket target;
    if (!colour_by_name(value, &target)) return false;
    each(c, [&](::Image* p) { TransparentPaintImage(p, &target, TransparentOpacity, MagickFalse); });
    return true;
}

bool apply_property(Context& c, const char* key, char sign, const char* value) {
    each(c, [&](::Image* p) {
        if (sign == '-' && value)
            SetImageProperty(p, key, value);
        else
            DeleteImageProperty(p, key);
    });
    return true;
}
bool apply_comment(Context& c, char sign, const char* value) { return apply_property(c, "comment", sign, value); }
bool apply_label(Context& c, char sign, const char* value) { return apply_property(c, "label", sign, value); }

bool apply_compress(Context& c, char sign, const char* value) {
    struct Row {
        const char* name;
        CompressionType type;
    };
    static constexpr Row kRows[] = {
        {"None", NoCompression},   {"RLE", RLECompression}, {"RunlengthEncoded", RLECompression},
        {"Zip", ZipCompression},   {"LZW", LZWCompression}, {"BZip", BZipCompression},
        {"JPEG", JPEGCompression}, {"Fax", FaxCompression}, {"Group4", Group4Compression}};
    CompressionType type = UndefinedCompression;
    for (const Row& r : kRows)
        if (sign == '-' && value && LocaleCompare(value, r.name) == 0) type = r.type;
    each(c, [&](::Image* p) { p->compression = type; });
    if (type == NoCompression) c.info->compression = kNoCompression;
    if (type == RLECompression) c.info->compression = kRunlengthEncodedCompression;
    if (type == ZipCompression) c.info->compression = kZipCompression;
    if (type == LZWCompression) c.info->compression = kLZWCompression;
    if (type == BZipCompression) c.info->compression = kBZipCompression;
    return true;
}

bool apply_page(Context& c, char sign, const char* value) {
    if (sign != '-' || value == nullptr) return true;
    std::string page = PostscriptGeometry(value);
    each(c, [&](::Image* p) { ParseAbsoluteGeometry(page.c_str(), &p->page); });
    return true;
}

bool apply_delay(Context& c, char sign, const char* value) {
    long d = 0;
    if (sign == '-' && !number(value, &d)) return false;
    each(c, [&](::Image* p) { p->delay = static_cast<size_t>(d < 0 ? 0 : d); });
    return true;
}

bool apply_loop(Context& c, char sign, const char* value) {
    long n = 0;  // without a number: loop for ever
    if (sign == '-' && value && !number(value, &n)) n = 0;
    if (sign != '-') n = 1;
    c.info->loop = static_cast<int>(n);
    each(c, [&](::Image* p) { p->iterations = static_cast<size_t>(n); });
    return true;
}

bool apply_density(Context& c, char sign, const char* value) {
    if (sign != '-' || value == nullptr || !::IsGeometry(value)) return sign != '-';
    GeometryInfo g;
    MagickStatusType flags = ParseGeometry(value, &g);
    each(c, [&](::Image* p) {
        p->x_resolution = g.rho;
        p->y_resolution = (flags & SigmaValue) ? g.sigma : g.rho;
    });
    return true;
}

bool apply_adjoin(Context& c, char sign, const char*) {
    c.info->adjoin = sign == '-';
    return true;
}

bool apply_nothing(Context&, char, const char*) { return true; }

using V = OptionValue;
struct OptionRow {
    Option option;
    Apply apply;
};
constexpr OptionRow kOptions[] = {
    {{"adjoin", V::None, 2}, apply_adjoin},
    {{"colors", V::Number, 7}, apply_colors},
    {{"colorspace", V::Text, 7}, apply_colorspace},
    {{"comment", V::Text, 0}, apply_comment},
    {{"compress", V::Text, 0}, apply_compress},
    {{"compression", V::Text, 0}, apply_compress},
    {{"delay", V::Number, 3}, apply_delay},
    {{"density", V::Geometry, 3}, apply_density},
    {{"geometry", V::Geometry, 2}, apply_geometry},
    {{"interlace", V::Text, 3}, apply_interlace},
    {{"label", V::Text, 0}, apply_label},
    {{"loop", V::None, 0}, apply_loop},  // a count may follow
    {{"monochrome", V::None, 4}, apply_monochrome},
    {{"page", V::Text, 3}, apply_page},
    {{"quality", V::Number, 2}, apply_quality},
    {{"size", V::Geometry, 2}, apply_nothing},  // read into the record only
    {{"transparent", V::Text, 3}, apply_transparent},
};

const OptionRow* find_row(const char* name) {
    for (const OptionRow& row : kOptions)
        if (std::strcmp(name, row.option.name) == 0) return &row;
    return nullptr;
}

}  // namespace

const Option* FindOption(const char* name) {
    const OptionRow* row = find_row(name);
    return row ? &row->option : nullptr;
}

const Option* FindRecordOption(const char* name) {
    for (const OptionRow& row : kOptions) {
        const Option& o = row.option;
        if (o.recordPrefix == 0) continue;
        const std::size_t length = std::strlen(o.name) + 1;  // the terminator counts
        if (std::strncmp(name, o.name, std::min(o.recordPrefix, length)) == 0) return &o;
    }
    return nullptr;
}

bool SetRecordOption(ImageInfo* info, const Option& o, char sign, const char* value) {
    const std::string name = o.name;
    const bool minus = sign == '-';
    if (name == "adjoin")
        info->adjoin = minus;
    else if (name == "monochrome")
        info->monochrome = minus;
    else if (name == "delay")
        info->delay.clear();
    else if (name == "density")
        info->density.clear();
    else if (name == "interlace")
        info->interlace = kNoInterlace;
    else if (name == "page")
        info->page.clear();
    else if (name == "quality")
        info->quality = 75;
    else if (name == "size")
        info->size.clear();
    if (!minus || o.value == V::None) return true;
    if (value == nullptr) return false;
    if (o.value == V::Number && !reads_as_number(value)) return false;
    if (o.value == V::Geometry && !IsGeometry(value)) return false;
    if (name == "colorspace")
        info->colorspace = colourspace_code(value);
    else if (name == "delay")
        info->delay = PostscriptGeometry(value);
    else if (name == "density")
        info->density = value;
    else if (name == "interlace")
        info->interlace = interlace_code(value);
    else if (name == "page")
        info->page = PostscriptGeometry(value);
    else if (name == "quality")
        info->quality = std::atoi(value);
    else if (name == "size")
        info->size = value;
    return true;
}

int MogrifyImages(ImageInfo* info, int last, char** argv, Image** images) {
    detail::ensure_session();
    if (images == nullptr || *images == nullptr || argv == nullptr) return 0;
    ::Image* list = reinterpret_cast<::Image*>(*images);
    ExceptionInfo* exception = AcquireExceptionInfo();
    Context c{info, &list, exception};
    int ok = 1;
    for (int i = 1; i <= last && argv[i] != nullptr; ++i) {
        const char* arg = argv[i];
        if (std::strlen(arg) < 2 || (arg[0] != '-' && arg[0] != '+')) continue;
        const OptionRow* o = find_row(arg + 1);
        if (o == nullptr) continue;
        const char* value = nullptr;
        if (o->option.value != V::None && i + 1 <= last && argv[i + 1] != nullptr) value = argv[++i];
        // "-loop" may carry a count: take the next element when it is a number.
        if (o->apply == apply_loop && i + 1 <= last && argv[i + 1] != nullptr) {
            char* end = nullptr;
            std::strtol(argv[i + 1], &end, 10);
            if (end != argv[i + 1] && *end == '\0') value = argv[++i];
        }
        if (!o->apply(c, arg[0], value)) {
            ok = 0;
            detail::take_exception(std::string("option ") + arg, exception);
        }
    }
    DestroyExceptionInfo(exception);
    *images = reinterpret_cast<Image*>(list);
    return ok;
}

}  // namespace tmgraph
