#include "convert/routes/imaging_args.h"

#include <cstdio>
#include <strings.h>

#include "common/imaging_name.h"
#include "convert/routes/mpeg_param.h"
#include "convert/engine/paths.h"
#include "tmgraph/tmgraph.h"

namespace tram {
namespace {

constexpr uint32_t kNoColour = 0xFFFFFFFFu;
constexpr std::size_t kTiffTextLength = 80;

// Appends elements to one vector; the formatting helpers keep the table below readable.
struct Builder {
    const ImagingArgsInput& in;
    const Settings& s;
    ImagingArgs out;
    std::string base;  // N

    void add(std::string e) { out.args.push(std::move(e)); }
    void add(const char* option, std::string value) {
        add(option);
        add(std::move(value));
    }
    // prefix: "CODER:" or "".
    static std::string fmt(const char* prefix, const std::string& path) {
        std::string coder = prefix;
        if (!coder.empty()) coder.pop_back();
        return imaging_name(coder, path);
    }
    std::string target(const char* prefix = "") const { return fmt(prefix, in.targetPath); }
    // "<prefix><F>/<N>%04d.<ext>"
    std::string frames(const char* ext, const char* prefix = "") const {
        std::string coder = prefix;
        if (!coder.empty()) coder.pop_back();
        return imaging_frames_name(coder, paths::join(in.targetFolder, base), "%04d", std::string(".") + ext);
    }
    void source(const std::string& path) { add(imaging_source_spec(path)); }
    void others() {  // SelectionList entries 2 to n
        if (in.selection == nullptr) return;
        for (std::size_t i = 1; i < in.selection->size(); ++i) source((*in.selection)[i]);
    }
    static std::string number(long long v) { return std::to_string(v); }
    static std::string size(long long w, long long h) { return number(w) + "x" + number(h); }
};

using Row = void (*)(Builder&);

// The option dialogs store "no colour" when transparency is off, but a stored colour
// without the flag (black, in older first values) must not make pixels transparent.
bool applies_transparency(uint32_t flag, uint32_t colour) { return flag != 0 && colour != kNoColour; }

// Two colours are exact black and white; other counts go to the quantiser, whose two
// colours would be the picture's two commonest shades.
void colour_count(Builder& b, uint32_t colours) {
    if (colours == 2)
        b.add("-monochrome");
    else
        b.add("-colors", Builder::number(colours));
}

void avs(Builder& b) { b.add(b.in.extractAll ? b.frames("avs") : b.target("AVS:")); }

// Whether the output is the user's: not a work file in the batch's temporary folder,
// which another library reads next.
bool for_the_user(const Builder& b, const std::string& path) {
    const std::string& temp = b.in.tempFolder;
    return temp.empty() || path.compare(0, temp.size(), temp) != 0;
}

void bmp(Builder& b) {
    const BmpSettings& m = b.s.bmp;
    // True colour for the user keeps transparency (32 bits); the bitmap library and the
    // cursor writer read 24-bit work files only.
    if (b.in.extractAll || b.in.singleTarget) {
        b.add(b.frames("bmp", for_the_user(b, b.in.targetFolder) ? "BMP32:" : "BMP24:"));
        return;
    }
    b.add("-compress", m.compress ? "RLE" : "None");
    if (m.width != 0) b.add("-geometry", Builder::size(m.width, m.height) + "!");
    if (m.nbcolors == 255) {
        b.add(b.target(for_the_user(b, b.in.targetPath) ? "BMP32:" : "BMP24:"));
    } else if (m.nbcolors == 2) {
        b.add("-monochrome");
        b.add(b.target("BMP:"));
    } else {
        b.add("-colors", Builder::number(m.nbcolors));
        b.add(b.target("BMP:"));
    }
}

void dcx(Builder& b) {
    if (b.in.singleTarget) {
        b.add("-adjoin");
        b.others();
    }
    b.add(b.target());
}

void dib(Builder& b) { b.add(b.in.extractAll ? b.frames("dib") : b.target("BMP:")); }

// Formats whose only element is the output, with a prefix and an optional frame pattern
// (ext nullptr: no X variant; framePrefix: the prefix of the pattern).
struct Simple {
    FormatCode code;
    const char* prefix;
    const char* ext;
    const char* framePrefix;
};
constexpr Simple kSimple[] = {
    {target_code(FormatId::Eps2), "EPS2:", "eps", "EPS2:"},
    {target_code(FormatId::Fts), "FITS:", "fts", "FITS:"},
    {target_code(FormatId::Pct), "PICT:", "pct", ""},
    {target_code(FormatId::Pcx), "PCX:", "pcx", "PCX:"},
    {target_code(FormatId::Psd), "PSD:", "psd", ""},
    {target_code(FormatId::Rgb), "SGI:", "rgb", "SGI:"},
    {target_code(FormatId::Vif), "VIFF:", nullptr, ""},
    {target_code(FormatId::Epsf), "EPSF:", "eps", "EPSF:"},
    {target_code(FormatId::Epi), "EPSI:", "eps", "EPSI:"},
    {target_code(FormatId::Ept), "EPT:", "eps", "EPST:"},
    {target_code(FormatId::RawRgb), "RGB:", nullptr, ""},
    {target_code(FormatId::Pnm), "PNM:", "pnm", "PNM:"},
    {target_code(FormatId::Bie), "JBIG:", "bie", ""},
    {target_code(FormatId::Ps2), "PS2:", "ps", "PS2:"},
    {target_code(FormatId::Ps3), "PS3:", "ps", "PS3:"},
    {target_code(FormatId::FaxDigifax), "DIGIFAX:", nullptr, ""},
};

const Simple* simple_row(FormatCode code) {
    for (const Simple& r : kSimple)
        if (r.code == code) return &r;
    return nullptr;
}

void simple(Builder& b) {
    const Simple* r = simple_row(b.in.targetCode);
    b.add(b.in.extractAll && r->ext ? b.frames(r->ext, r->framePrefix) : b.target(r->prefix));
}

void gif(Builder& b, const ColourNamer& namer) {
    const GifSettings& m = b.s.gif;
    if (b.in.singleTarget) {
        b.add("-adjoin");
        b.add("-delay", Builder::number(m.interval == 0 ? 100 : m.interval));
        b.add("-size", Builder::size(512, 512));
        // Endless, or played the count of times (once unless it says more): without a
        // count the library writes an endless loop.
        if (m.loop)
            b.add("-loop");
        else
            b.add("-loop", Builder::number(m.loopCount == 0 ? 1 : m.loopCount));
        b.others();
        b.add(b.target());
        return;
    }
    // The interlaced types, or the flag alone (as --set may give it).
    if (m.type == 25 || m.type == 28 || m.type == 30 || m.interlace) b.add("-interlace", "line");
    if (applies_transparency(m.transparency, m.color))
        b.add("-transparent", transparent_colour_name(m.color, namer));
    else if (m.nbcolors != 0)
        colour_count(b, m.nbcolors);
    if (m.comment) b.add("-comment", m.commentTxt);
    if (b.in.extractAll)
        b.add(b.frames("gif", "GIF:"));
    else
        b.add(b.target(m.type == 30 || m.type == 31 ? "GIF87:" : ""));
}

void gray_size(Builder& b) {
    // The size follows the input, so it does not change what is written.
    b.add("-size", Builder::size(512, 512));
}
void gry(Builder& b) {
    gray_size(b);
    b.add(b.target("GRAY:"));
}
void yuv(Builder& b) {
    gray_size(b);
    b.add(b.target(b.in.targetCode == target_code(FormatId::Yuv) ? "YUV:" : "UYVY:"));
}

struct ColourSpace {
    uint32_t code;
    const char* name;
};
constexpr ColourSpace kJpegSpaces[] = {{100, "gray"},  {101, "ohta"},  {102, "rgb"}, {104, "xyz"}, {106, "yiq"},
                                       {107, "ycbcr"}, {108, "ypbpr"}, {109, "yuv"}, {110, "cmyk"}};

void jpg(Builder& b) {
    const JpegSettings& m = b.s.jpeg;
    for (const ColourSpace& c : kJpegSpaces)
        if (c.code == m.colorspace) b.add("-colorspace", c.name);
    if (b.in.extractAll) {
        b.add(b.frames("jpg"));
        return;
    }
    if (m.comment) b.add("-comment", m.commentTxt);
    if (m.interlace) b.add("-interlace", "Plane");
    b.add("-quality", Builder::number(m.quality));
    b.add(b.target());
}

void pbm(Builder& b) {
    if (b.in.overrides.pbmTwoColours) colour_count(b, 2);
    b.add(b.in.extractAll ? b.frames("pbm") : b.target("PBM:"));
}

const char* pdf_compression(uint32_t code) {
    switch (code) {
        case 1:
            return "Zip";
        case 3:
            return "LZW";
        case 4:
            return "RLE";
        default:
            return "None";
    }
}

void pdf(Builder& b) {
    const PdfSettings& m = b.s.pdf;
    if (b.in.singleTarget) {
        // Element 1 (the source) gives way to "-adjoin" and every entry.
        ArgVector replaced;
        replaced.push(b.out.args[0]);
        b.out.args = replaced;
        b.add("-adjoin");
        if (b.in.selection)
            for (const std::string& e : *b.in.selection) b.source(e);
    }
    b.add("-compression", pdf_compression(m.compression));
    // The resolution fields set the picture's size on the page; 0 keeps its own.
    if (m.largeur != 0 || m.hauteur != 0) {
        const uint32_t across = m.largeur ? m.largeur : m.hauteur, down = m.hauteur ? m.hauteur : m.largeur;
        b.add("-density", Builder::size(across, down));
    }
    // Encapsulated PDF is a picture to be placed in other documents: each page is its
    // picture's own bounding box, so the page format and the position on it do not apply.
    if (b.in.targetCode == target_code(FormatId::Epdf)) {
        b.add(b.target("EPDF:"));
        return;
    }
    b.out.fields.centreOnPage = m.centre != 0;
    b.add("-page",
          m.formatPage + "+" + Builder::number(m.centre ? 0 : m.x) + "+" + Builder::number(m.centre ? 0 : m.y));
    b.add(b.target("PDF:"));
}

void png(Builder& b, const ColourNamer& namer) {
    const PngSettings& m = b.s.png;
    b.add("-interlace", m.interlace ? "Line" : "None");
    if (b.in.targetCode == target_code(FormatId::Png)) b.out.fields.clearAdjoin = true;
    if (b.in.targetCode == target_code(FormatId::Mng) && b.in.singleTarget) {
        b.add("-adjoin");
        b.others();
    }
    b.add("-quality", Builder::number(m.quality));
    if (m.comment) {
        b.add("-comment", m.commentTxt);
        // The PNG writer stores the comment as zTXt under Zip, as tEXt under None.
        b.out.fields.compression = m.compresscomment ? tmgraph::kZipCompression : tmgraph::kNoCompression;
    }
    if (applies_transparency(m.transparency, m.color)) b.add("-transparent", transparent_colour_name(m.color, namer));
    if (m.nbcolors != 0) colour_count(b, m.nbcolors);
    b.add(b.in.extractAll ? b.frames("png") : b.target());
    b.out.fields.pngText = "Tramorine";
}

void ppm(Builder& b) {
    const BatchOverrides& o = b.in.overrides;
    // The size first: resampling after the colour reduction would bring new colours back.
    int width = 0, height = 0;
    if (!o.ppmSize.empty() && std::sscanf(o.ppmSize.c_str(), "%dx%d", &width, &height) == 2 && width != 0)
        b.add("-geometry", Builder::size(width, height) + "!");
    if (o.ppmColours == 2)
        b.add("-monochrome");
    else if (o.ppmColours != 0)
        b.add("-colors", Builder::number(o.ppmColours));
    // Frames of a film go to the work folder, named as the MPEG encoder reads them
    // (mpeg_frame_pattern); a series for the user is numbered beside the target as the
    // other frame routes name theirs.
    const bool filmFrames = !b.in.tempFolder.empty() &&
                            paths::folder_of(b.in.targetPath) == paths::folder_of(paths::join(b.in.tempFolder, "x"));
    if (!b.in.extractAll)
        b.add(b.target("PPM:"));
    else if (filmFrames)
        b.add(imaging_frames_name("", paths::join(b.in.tempFolder, "Tramorine"), "%04d", ".ppm"));
    else
        b.add(b.frames("ppm", "PPM:"));
}

// Icons and cursors: the icon's size and colours; the writer keeps transparency as the
// icon's mask (or its alpha, for true colour).
void icon(Builder& b) {
    const IcoSettings& m = b.s.ico;
    const uint32_t side = m.size >= 1 && m.size <= 256 ? m.size : 32;
    b.add("-geometry", Builder::size(side, side) + "!");
    colour_count(b, m.nbcolors == 2 || m.nbcolors == 16 ? m.nbcolors : 256);
    const bool cursor = strcasecmp(paths::extension_of(b.in.targetPath).c_str(), ".cur") == 0;
    b.add(b.target(cursor ? "CUR:" : "ICO:"));
}

void logo(Builder& b) {
    b.add("-geometry", Builder::size(320, 400) + "!");
    b.add("-colors", Builder::number(256));
    // The target naming gives the logo the name the system looks for; a name the batch
    // chose instead (a free name, the user's new name) is kept, so that an earlier logo of
    // the batch is never replaced unasked.
    b.add(b.target("BMP:"));
}

void tga(Builder& b) {
    b.out.fields.compression = b.s.targa.compression ? tmgraph::kRunlengthEncodedCompression : tmgraph::kNoCompression;
    // Black and white, 16 and 256 colours are written colour-mapped (8-bit indexes).
    const uint32_t colours = b.s.targa.nbcolors;
    if (colours == 2 || colours == 16 || colours == 256) colour_count(b, colours);
    b.add(b.in.extractAll ? b.frames("tga") : b.target());
}

struct TiffCompression {
    uint32_t setting;
    int field;
    bool monochrome;
};
// 43 ("JPEG") and 10 ("RunLength Encoding") are what the TIFF dialog stores for those
// entries; without their rows the chosen compression would silently not be applied.
constexpr TiffCompression kTiffCompressions[] = {
    {1, tmgraph::kZipCompression, false},   {3, tmgraph::kLZWCompression, false},
    {5, tmgraph::kJPEGCompression, false},  {7, tmgraph::kNoCompression, false},
    {12, tmgraph::kFaxCompression, true},   {13, tmgraph::kGroup4Compression, true},
    {43, tmgraph::kJPEGCompression, false}, {10, tmgraph::kRunlengthEncodedCompression, false},
};

void tif(Builder& b) {
    const TiffSettings& m = b.s.tiff;
    if (b.in.singleTarget && !b.in.extractAll) {
        b.add("-adjoin");
        b.others();
        b.add("-delay", Builder::number(b.s.gif.interval));
        b.add("-size", Builder::size(512, 512));
        if (b.s.gif.loop) b.add("-loop");
    }
    if (m.copyright) b.out.fields.copyright = m.copyrightTxt.substr(0, kTiffTextLength);
    if (m.author) b.out.fields.artist = m.authorTxt.substr(0, kTiffTextLength);
    b.add("-label", "fait par Tramorine");
    if (m.comment) b.add("-comment", m.commentTxt);
    // Black and white, 16 and 256 colours are palette pictures of 1, 4 and 8 bits.
    if (m.nbcolors == 2)
        b.add("-monochrome");
    else if (m.nbcolors == 16 || m.nbcolors == 256)
        b.add("-colors", Builder::number(m.nbcolors));
    for (const TiffCompression& c : kTiffCompressions) {
        if (c.setting != m.compression) continue;
        b.out.fields.compression = c.field;
        if (c.monochrome) b.out.fields.monochrome = true;
    }
    b.add("-adjoin");
    if (b.in.extractAll)
        b.add(b.frames("tif"));
    else if (b.in.targetCode == target_code(FormatId::Ptiff))
        b.add(b.target("PTIF:"));
    // Fax compressions hold black and white only: never forced to true colour.
    else
        b.add(b.target(m.nbcolors == 255 && !b.out.fields.monochrome ? "TIFF24:" : ""));
}

const char* miff_compression(uint32_t code) {
    switch (code) {
        case 1:
            return "Zip";
        case 4:
            return "RLE";
        case 14:
            return "BZip";
        default:
            return "None";
    }
}

void mif(Builder& b) {
    b.add("-compression", miff_compression(b.s.miff.compression));
    b.add(b.in.extractAll ? b.frames("mif") : b.target("MIFF:"));
}

void any(Builder& b) { b.add(b.target()); }

struct CodeRow {
    FormatCode code;
    Row row;
};
// One row per target FormatCode; GIF and PNG/MNG need the colour namer and are handled
// beside the table.
constexpr CodeRow kRows[] = {
    {target_code(FormatId::Avs), avs},           {target_code(FormatId::Bmp), bmp},
    {target_code(FormatId::Dcx), dcx},           {target_code(FormatId::Dib), dib},
    {target_code(FormatId::Gry), gry},           {target_code(FormatId::Jpg), jpg},
    {target_code(FormatId::Pbm), pbm},           {target_code(FormatId::Pdf), pdf},
    {target_code(FormatId::Epdf), pdf},          {target_code(FormatId::Ppm), ppm},
    {target_code(FormatId::SysStartLogo), logo}, {target_code(FormatId::SysWaitLogo), logo},
    {target_code(FormatId::SysEndLogo), logo},   {target_code(FormatId::Sys), logo},
    {target_code(FormatId::Tga), tga},           {target_code(FormatId::Tif), tif},
    {target_code(FormatId::Ptiff), tif},         {target_code(FormatId::Yuv), yuv},
    {target_code(FormatId::Uyvy), yuv},          {target_code(FormatId::Mif), mif},
    {target_code(FormatId::Ico), icon},
};

}  // namespace

std::string transparent_colour_name(uint32_t colorref, const ColourNamer& namer) {
    const auto red = static_cast<uint8_t>(colorref & 0xff);
    const auto green = static_cast<uint8_t>((colorref >> 8) & 0xff);
    const auto blue = static_cast<uint8_t>((colorref >> 16) & 0xff);
    for (const tmgraph::CustomColour& c : tmgraph::custom_colours())
        if (c.red == red && c.green == green && c.blue == blue) return c.name;
    return namer(red, green, blue);
}

std::string imaging_source_spec(const std::string& sourcePath) {
    const std::string ext = paths::extension_of(sourcePath);
    if (ext.size() >= 4 && strncasecmp(ext.c_str(), ".kdc", 4) == 0) return imaging_name("TIFF", sourcePath);
    return imaging_name("", sourcePath);
}

ImagingArgs build_imaging_args(const ImagingArgsInput& in, const ColourNamer& namer) {
    static const Settings kEmpty{};
    Builder b{in,
              in.settings ? *in.settings : kEmpty,
              {},
              in.seriesBase.empty() ? paths::base_name(in.sourcePath) : in.seriesBase};
    b.add("Tramorine");
    b.source(in.sourcePath);
    if (in.targetCode == target_code(FormatId::Gif)) {
        gif(b, namer);
    } else if (in.targetCode == target_code(FormatId::Png) || in.targetCode == target_code(FormatId::Mng)) {
        png(b, namer);
    } else if (simple_row(in.targetCode) != nullptr) {
        simple(b);
    } else {
        Row row = any;
        for (const CodeRow& r : kRows)
            if (r.code == in.targetCode) row = r.row;
        row(b);
    }
    return std::move(b.out);
}

ColourNamer library_colour_namer() {
    return [](uint8_t red, uint8_t green, uint8_t blue) {
        tmgraph::PixelColour colour{red, green, blue};
        char name[tmgraph::kColourNameSize] = {};
        tmgraph::QueryColorName(colour, name);
        return std::string(name);
    };
}

}  // namespace tram
