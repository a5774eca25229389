#include "convert/routes/imaging_strips.h"

#include <algorithm>

#include "common/imaging_name.h"
#include "convert/routes/imaging_args.h"
#include "convert/routes/picture_pipeline.h"

namespace tram {
namespace {
constexpr std::size_t kTiffTextLength = 80;  // as the library route cuts them
constexpr uint32_t kNone = 0xFFFFFFFFu;

// A transparent colour as the settings store it (0xBBGGRR) in the band writers' 0xRRGGBB.
uint32_t transparent_rgb(uint32_t flag, uint32_t colour) {
    if (flag == 0 || colour == kNone) return kNone;
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::optional<tmgraph::StripTarget> tiff(const TiffSettings& m) {
    tmgraph::StripTarget t;
    t.format = tmgraph::StripFormat::Tiff;
    // Black and white, 16 and 256 colours are palette pictures of 1, 4 and 8 bits.
    if (m.nbcolors == 2 || m.nbcolors == 16 || m.nbcolors == 256)
        t.colours = int(m.nbcolors);
    else if (m.nbcolors != 0 && m.nbcolors != 255)
        return std::nullopt;
    switch (m.compression) {
        case 0:
        case 7:
            t.compression = tmgraph::kNoCompression;
            break;
        case 1:
            t.compression = tmgraph::kZipCompression;
            break;
        case 3:
            t.compression = tmgraph::kLZWCompression;
            break;
        case 5:
        case 43:
            if (t.colours != 0) return std::nullopt;  // JPEG holds no palette
            t.compression = tmgraph::kJPEGCompression;
            break;
        case 10:
            t.compression = tmgraph::kRunlengthEncodedCompression;
            break;
        case 12:  // the fax codings make black and white of any picture
            t.compression = tmgraph::kFaxCompression;
            break;
        case 13:
            t.compression = tmgraph::kGroup4Compression;
            break;
        default:
            return std::nullopt;
    }
    if (m.copyright) t.copyright = m.copyrightTxt.substr(0, kTiffTextLength);
    if (m.author) t.artist = m.authorTxt.substr(0, kTiffTextLength);
    if (m.comment) t.comment = m.commentTxt;
    t.label = "fait par Tramorine";
    return t;
}

// As the library route reads the GIF options: a transparent colour, else a colour count.
std::optional<tmgraph::StripTarget> gif(const GifSettings& m) {
    tmgraph::StripTarget t;
    t.format = tmgraph::StripFormat::Gif;
    t.interlace = m.type == 25 || m.type == 28 || m.type == 30 || m.interlace != 0;
    t.gif87 = m.type == 30 || m.type == 31;
    t.transparent = transparent_rgb(m.transparency, m.color);
    if (t.transparent == kNone && m.nbcolors != 0) t.colours = int(std::min<uint32_t>(m.nbcolors, 256));
    if (m.comment) t.comment = m.commentTxt;
    return t;
}

}  // namespace

std::optional<tmgraph::StripTarget> strip_target(const BatchState& batch, const Settings& s) {
    if (batch.extractAll || batch.singleTarget) return std::nullopt;
    tmgraph::StripTarget t;
    switch (batch.targetCode) {
        case target_code(FormatId::Png):
            t.format = tmgraph::StripFormat::Png;
            t.transparent = transparent_rgb(s.png.transparency, s.png.color);
            // A colour count makes a palette picture, as the library's -colors does.
            if (s.png.nbcolors != 0) t.colours = int(std::min<uint32_t>(s.png.nbcolors, 256));
            t.interlace = s.png.interlace != 0;
            t.quality = int(s.png.quality);
            if (s.png.comment) t.comment = s.png.commentTxt;
            t.software = "Tramorine";
            return t;
        case target_code(FormatId::Jpg):
            if (s.jpeg.interlace != 0 || s.jpeg.colorspace != 0) return std::nullopt;
            t.format = tmgraph::StripFormat::Jpeg;
            t.quality = int(s.jpeg.quality);
            if (s.jpeg.comment) t.comment = s.jpeg.commentTxt;
            return t;
        case target_code(FormatId::Tif):
            return tiff(s.tiff);
        case target_code(FormatId::Ppm):
            if (batch.overrides.ppmColours != 0 || !batch.overrides.ppmSize.empty()) return std::nullopt;
            t.format = tmgraph::StripFormat::Ppm;
            return t;
        case target_code(FormatId::Bmp): {
            const uint32_t colours = s.bmp.nbcolors;
            if (s.bmp.width != 0 || (colours != 0 && colours != 255 && colours != 2 && colours != 16 && colours != 256))
                return std::nullopt;
            t.format = tmgraph::StripFormat::Bmp;
            // Black and white, 16 and 256 colours are 1, 4 and 8 bits; run-length coding is for
            // 8 bits only, as the library writes it.
            if (colours == 2 || colours == 16 || colours == 256) t.colours = int(colours);
            t.rle = s.bmp.compress != 0 && colours == 256;
            return t;
        }
        case target_code(FormatId::Dib):
            t.format = tmgraph::StripFormat::Bmp;
            return t;
        case target_code(FormatId::Tga):
            t.format = tmgraph::StripFormat::Tga;
            t.rle = s.targa.compression != 0;
            // Black and white, 16 and 256 colours are written colour-mapped.
            if (s.targa.nbcolors == 2 || s.targa.nbcolors == 16 || s.targa.nbcolors == 256)
                t.colours = int(s.targa.nbcolors);
            return t;
        case target_code(FormatId::Icb):
        case target_code(FormatId::Vda):
        case target_code(FormatId::Vst):
            t.format = tmgraph::StripFormat::Tga;
            return t;
        case target_code(FormatId::Pcx):
            t.format = tmgraph::StripFormat::Pcx;
            return t;
        case target_code(FormatId::Rgb):
        case target_code(FormatId::Sgi):
            t.format = tmgraph::StripFormat::Sgi;
            return t;
        case target_code(FormatId::Ras):
            t.format = tmgraph::StripFormat::Ras;
            return t;
        case target_code(FormatId::Pgm):
            t.format = tmgraph::StripFormat::Pgm;
            return t;
        case target_code(FormatId::Pbm):
            t.format = tmgraph::StripFormat::Pbm;
            return t;
        case target_code(FormatId::Pnm):
            t.format = tmgraph::StripFormat::Pnm;
            return t;
        case target_code(FormatId::Gif):
            return gif(s.gif);
        case target_code(FormatId::Dcx):
            t.format = tmgraph::StripFormat::Dcx;
            return t;
        case target_code(FormatId::Xwd):
            t.format = tmgraph::StripFormat::Xwd;
            return t;
        case target_code(FormatId::Mtv):
            t.format = tmgraph::StripFormat::Mtv;
            return t;
        case target_code(FormatId::Avs):
            t.format = tmgraph::StripFormat::Avs;
            return t;
        case target_code(FormatId::Xbm):
            t.format = tmgraph::StripFormat::Xbm;
            return t;
        case target_code(FormatId::Xpm):
            t.format = tmgraph::StripFormat::Xpm;
            return t;
        case target_code(FormatId::Fts):
            t.format = tmgraph::StripFormat::Fits;
            return t;
        case target_code(FormatId::Mif):
            // Uncompressed only (the first setting); the compressions stay with the library.
            if (s.miff.compression == 1 || s.miff.compression == 4 || s.miff.compression == 14) return std::nullopt;
            t.format = tmgraph::StripFormat::Miff;
            return t;
        default:
            return std::nullopt;
    }
}

std::optional<tmgraph::StripTarget> several_strip_target(const BatchState& batch, const Settings& s) {
    if (!batch.singleTarget || batch.extractAll) return std::nullopt;
    if (batch.targetCode == target_code(FormatId::Tif)) return tiff(s.tiff);
    tmgraph::StripTarget t;
    if (batch.targetCode == target_code(FormatId::Dcx)) {
        t.format = tmgraph::StripFormat::Dcx;
        return t;
    }
    if (batch.targetCode != target_code(FormatId::Gif)) return std::nullopt;
    // An animation, as the library route writes one: each frame's own 256 colours, the GIF
    // group's interval, endless or played the count of times (once unless it says more).
    t.format = tmgraph::StripFormat::Gif;
    t.delay = int(s.gif.interval == 0 ? 100 : s.gif.interval);
    t.loops = s.gif.loop ? 0 : int(s.gif.loopCount == 0 ? 1 : s.gif.loopCount);
    return t;
}

std::optional<std::vector<tmgraph::StripSource>> band_sources(const BatchState& batch, const std::string& sourcePath) {
    std::vector<tmgraph::StripSource> sources;
    for (const std::string& path :
         batch.selection.paths.empty() ? std::vector<std::string>{sourcePath} : batch.selection.paths) {
        const std::string libraryName = imaging_source_spec(path);
        if (handed_picture(imaging_file_of(libraryName)) != nullptr) return std::nullopt;
        sources.push_back({path, libraryName});
    }
    return sources;
}

}  // namespace tram
