// tramorine-batch to and from today's picture formats: every target read back by the
// format's own tools (webpinfo, webpmux, heif-info, avifdec, jxlinfo, djxl, exiftool) and
// every source's picture by the imaging library's identify and compare; the report names
// what a target could not hold. Camera raw sources are DNGs written with libtiff here.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

std::string output_of(const std::vector<std::string>& argv) {
    const ProgramRun r = run_program(argv);
    return r.out + r.err;
}

bool has(const std::string& text, const std::string& pattern) { return std::regex_search(text, std::regex(pattern)); }

long count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

// The peak signal-to-noise ratio of two pictures by the imaging library (inf when equal,
// -1 when compare fails).
double psnr(const std::string& a, const std::string& b) {
    const ProgramRun r = run_program({"compare", "-metric", "PSNR", a, b, "null:"});
    if (r.err.rfind("inf", 0) == 0) return INFINITY;
    return r.err.empty() || !std::isdigit(static_cast<unsigned char>(r.err[0])) ? -1 : std::atof(r.err.c_str());
}

class ModernFormats : public tram::test::TempFolder {
protected:
    ModernFormats() : TempFolder("modern") {}
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
    ProgramRun batch(const std::string& to, const std::vector<std::string>& sources,
                     const std::vector<std::string>& sets = {}) {
        std::vector<std::string> args{kBatch,        "--to",      to,         "--out",          (root / "out").string(),
                                      "--on-exists", "overwrite", "--report", at("report.json")};
        for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
        args.insert(args.end(), sources.begin(), sources.end());
        return run_program(args);
    }
    // The report's entry of a source, as jq prints it.
    std::string report(const std::string& filter) const { return output_of({"jq", "-c", filter, at("report.json")}); }
    void ok(const std::vector<std::string>& argv) const {
        const ProgramRun r = run_program(argv);
        ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    }
    // A photo with EXIF (artist), XMP (title) and an ICC profile.
    std::string tagged_photo() {
        const std::string photo = at("photo.jpg");
        ok({"convert", "-size", "64x48", "plasma:", "-profile", "/usr/share/color/icc/ghostscript/srgb.icc", "-quality",
            "92", photo});
        ok({"exiftool", "-q", "-overwrite_original", "-Artist=Ada Quill", "-XMP-dc:Title=Harbour", photo});
        return photo;
    }
};

TEST_F(ModernFormats, PhotosBecomeEachTargetWithTheirMetadata) {
    const std::string photo = tagged_photo();
    struct Case {
        const char* to;
        const char* file;
        std::vector<std::string> info;  // an independent reader's account
        std::vector<std::string> infoHas;
        std::vector<std::string> decode;  // to OUT, a PNG
    };
    const std::vector<Case> cases = {
        {"WEBP",
         "photo.webp",
         {"webpmux", "-info", "IN"},
         {"Canvas size: 64 x 48", "ICC profile", "EXIF", "XMP"},
         {"dwebp", "-quiet", "IN", "-o", "OUT"}},
        {"HEIC",
         "photo.heic",
         {"heif-info", "IN"},
         {"image: 64x48", "Exif: ", "XMP: ", "color profile: prof"},
         {"heif-convert", "IN", "OUT"}},
        {"AVIF",
         "photo.avif",
         {"avifdec", "--info", "IN"},
         {"Resolution +: 64x48", "Exif Metadata +: Present"},
         {"avifdec", "IN", "OUT"}},
        {"JXL", "photo.jxl", {"jxlinfo", "IN"}, {"64x48"}, {"djxl", "IN", "OUT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const ProgramRun r = batch(c.to, {photo});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string file = out(c.file), decoded = at(std::string(c.file) + ".png");
        std::vector<std::string> info = c.info, decode = c.decode;
        for (auto* v : {&info, &decode})
            for (auto& a : *v) a = a == "IN" ? file : a == "OUT" ? decoded : a;
        const std::string account = output_of(info);
        for (const std::string& h : c.infoHas) EXPECT_TRUE(has(account, h)) << h << "\n" << account;
        EXPECT_EQ(output_of({"exiftool", "-s3", "-f", "-Artist", "-Title", file}), "Ada Quill\nHarbour\n");
        ASSERT_EQ(run_program(decode).status, 0) << decode[0];
        EXPECT_GE(psnr(photo, decoded), 28);
    }
}

}  // namespace

namespace {

#ifndef PHOTOMETRIC_LINEARRAW
#define PHOTOMETRIC_LINEARRAW 34892
#endif

// A linear DNG (16-bit RGB) of a camera that records neutral grey with red at half and blue
// at three quarters of green, as its AsShotNeutral says; turned as orientation says.
void write_dng(const std::string& path, int width, int height, int orientation) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    static const uint8_t version[4] = {1, 4, 0, 0};
    static const float toCamera[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                      0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    static const float neutral[3] = {0.5f, 1.0f, 0.75f};
    static const uint32_t white[3] = {65535, 65535, 65535};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LINEARRAW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_MAKE, "Tramorine");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tramorine Test Camera");
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, toCamera);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 3, white);
    std::vector<uint16_t> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t g = x < 6 && y < 6 ? 40000 : 16000;
            row[x * 3] = g / 2, row[x * 3 + 1] = g, row[x * 3 + 2] = g * 3 / 4;
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(tif);
}

// Each of today's formats as a source, made by its own tools (a DNG by libtiff), becomes a
// PNG of its size; a camera raw file is developed upright, neutral and at 16 bits.
TEST_F(ModernFormats, EachSourceBecomesAPicture) {
    ok({"convert", "-size", "40x30", "gradient:red-blue", at("seed.png")});
    ok({"cwebp", "-quiet", "-q", "90", at("seed.png"), "-o", at("w.webp")});
    ok({"heif-enc", "-q", "90", at("seed.png"), "-o", at("h.heic")});
    ok({"avifenc", "-s", "9", at("seed.png"), at("a.avif")});
    ok({"cjxl", "--quiet", at("seed.png"), at("j.jxl")});
    write_dng(at("camera.dng"), 64, 40, 6);
    const ProgramRun r = batch("PNG", {at("w.webp"), at("h.heic"), at("a.avif"), at("j.jxl"), at("camera.dng")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"w.webp", "h.heic", "a.avif", "j.jxl"}) {
        SCOPED_TRACE(name);
        const std::string png = out(fs::path(name).stem().string() + ".png");
        EXPECT_EQ(tram::test::identify(png, "%m %wx%h"), "PNG 40x30");
        EXPECT_GE(psnr(at("seed.png"), png), 28);
    }
    EXPECT_EQ(tram::test::identify(out("camera.png"), "%wx%h %z"), "40x64 16");
}

}  // namespace

namespace {

// An animated GIF whose later frames cover only what changed stays an animation of whole
// frames in WebP and AVIF; HEIC keeps the frames as the pictures of a collection and the
// file's line says that their timing is dropped.
TEST_F(ModernFormats, AnimationsStayAnimations) {
    ok({"convert",
        "-delay",
        "20",
        "-size",
        "40x30",
        "xc:white",
        "(",
        "-clone",
        "0",
        "-fill",
        "red",
        "-draw",
        "rectangle 5,5 15,15",
        ")",
        "(",
        "-clone",
        "0",
        "-fill",
        "blue",
        "-draw",
        "rectangle 20,10 30,20",
        ")",
        "-layers",
        "Optimize",
        at("anim.gif")});
    ProgramRun r = batch("WEBP", {at("anim.gif")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string webp = output_of({"webpmux", "-info", out("anim.webp")});
    EXPECT_TRUE(has(webp, "Number of frames: 3")) << webp;
    EXPECT_TRUE(has(webp, "Canvas size: 40 x 30")) << webp;
    r = batch("AVIF", {at("anim.gif")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string avif = output_of({"avifdec", "--info", out("anim.avif")});
    EXPECT_EQ(count(avif, "Decoded frame \\["), 3) << avif;
    r = batch("HEIC", {at("anim.gif")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "dropped: delays")) << r.out;
    const std::string heic = output_of({"heif-info", out("anim.heic")});
    EXPECT_EQ(count(heic, "image: 40x30"), 3) << heic;
    // And back: every frame of the animated WebP in a GIF.
    r = batch("GIF", {out("anim.webp")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tram::test::identify(out("anim.gif"), "%wx%h %T|"), "40x30 20|40x30 20|40x30 20|");
}

// A cut HEIC and a text named .avif are refused in words, and no target is left behind.
TEST_F(ModernFormats, DamagedSourcesAreRefusedAndLeaveNothing) {
    ok({"convert", "-size", "40x30", "gradient:", at("seed.png")});
    ok({"heif-enc", at("seed.png"), "-o", at("whole.heic")});
    const std::string heic = tram::test::read_file(at("whole.heic"));
    tram::test::write_file(at("cut.heic"), heic.substr(0, heic.size() / 2));
    tram::test::write_file(at("words.avif"), "not a picture at all, only words");
    const ProgramRun r = batch("PNG", {at("cut.heic"), at("words.avif")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "cut.heic.*not written")) << r.err;
    EXPECT_TRUE(has(r.err, "words.avif.*not written")) << r.err;
    EXPECT_FALSE(fs::exists(out("cut.png")));
    EXPECT_FALSE(fs::exists(out("words.png")));
}

}  // namespace

namespace {

// The Settings of each format take effect, as --set gives them for one run; what a target
// cannot hold of a 16-bit picture with transparency is named on the file's line.
TEST_F(ModernFormats, SettingsTakeEffectAndTheLineNamesWhatWasDropped) {
    ok({"convert", "-size", "48x32", "gradient:orange-teal", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel",
        "-depth", "16", at("deep.png")});
    ProgramRun r = batch("WEBP", {at("deep.png")}, {"WEBP/lossless=1", "WEBP/effort=6"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"webpinfo", out("deep.webp")}), "Format: Lossless"));
    EXPECT_TRUE(has(r.out, "dropped: depth")) << r.out;
    r = batch("WEBP", {at("deep.png")}, {"WEBP/dropAlpha=1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"webpinfo", out("deep.webp")}), "Alpha: 0"));
    EXPECT_TRUE(has(r.out, "dropped: .*alpha")) << r.out;
    r = batch("AVIF", {at("deep.png")}, {"AVIF/depth=12", "AVIF/speed=9"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"avifdec", "--info", out("deep.avif")}), "Bit Depth +: 12"));
    r = batch("HEIC", {at("deep.png")}, {"HEIC/depth=10"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"heif-info", out("deep.heic")}), "alpha channel: yes"));
    r = batch("JXL", {at("deep.png")}, {"JXL/lossless=1", "JXL/effort=2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"jxlinfo", out("deep.jxl")}), "lossless, 16-bit RGBA"));
    EXPECT_FALSE(has(r.out, "dropped")) << r.out;
    ok({"djxl", out("deep.jxl"), at("back.png")});
    EXPECT_EQ(psnr(at("deep.png"), at("back.png")), INFINITY);
    // A value outside what the field allows is refused before anything is written.
    r = batch("WEBP", {at("deep.png")}, {"WEBP/effort=9"});
    EXPECT_EQ(r.status, 2) << r.err;
}

}  // namespace

namespace {

// JPEG, PNG and TIFF sources reach today's formats without the imaging library: each kind
// of sample layout arrives with its size, colours, depth, alpha and metadata, a turned photo stands
// upright (its EXIF saying so), and what no target holds (a CMYK source's ink profile, IPTC)
// is named as dropped.
TEST_F(ModernFormats, PhotoSourcesOfEveryLayoutArriveWhole) {
    ok({"convert", "-size", "64x48", "plasma:", "-quality", "95", at("turned.jpg")});
    ok({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "-Artist=Ada Quill", at("turned.jpg")});
    ok({"convert", "-size", "64x48", "gradient:black-white", "-depth", "8", at("grey.png")});
    ok({"convert", "-size", "64x48", "gradient:black-white", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel",
        "-type", "GrayscaleAlpha", "-depth", "8", at("greyalpha.png")});
    ok({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=Harbour", at("greyalpha.png")});
    ok({"convert", "-size", "64x48", "plasma:", "-depth", "16", "-define", "tiff:tile-geometry=16x16", at("deep.tif")});
    ok({"convert", "-size", "64x48", "plasma:", "-colorspace", "CMYK", "-profile",
        "/usr/share/color/icc/ghostscript/default_cmyk.icc", at("inks.jpg")});
    ok({"convert", "-size", "64x48", "plasma:", "-depth", "16", "-interlace", "Plane", at("planes.tif")});
    ok({"convert", "-size", "64x48", "plasma:", at("iptc.jpg")});
    ok({"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=harbour", at("iptc.jpg")});
    struct Case {
        const char* source;
        const char* to;
        const char* target;
        std::vector<std::string> info;  // what an independent reader says of the target
        std::vector<std::string> infoHas;
        std::string exif;  // exiftool's account of tags that must arrive
        const char* dropped;
    };
    const std::vector<Case> cases = {
        {"turned.jpg", "WEBP", "turned.webp", {"webpmux", "-info"}, {"Canvas size: 48 x 64"}, "1\nAda Quill\n", ""},
        {"grey.png", "WEBP", "grey.webp", {"webpmux", "-info"}, {"Canvas size: 64 x 48"}, "", ""},
        {"greyalpha.png", "WEBP", "greyalpha.webp", {"webpinfo"}, {"Alpha: 1"}, "", ""},
        {"greyalpha.png", "AVIF", "greyalpha.avif", {"avifdec", "--info"}, {"Alpha +: Not premultiplied"}, "", ""},
        {"deep.tif", "AVIF", "deep.avif", {"avifdec", "--info"}, {"Bit Depth +: 12"}, "", "depth"},
        {"inks.jpg", "WEBP", "inks.webp", {"webpmux", "-info"}, {"Canvas size: 64 x 48"}, "", "icc"},
        {"iptc.jpg", "WEBP", "iptc.webp", {"webpmux", "-info"}, {"Canvas size: 64 x 48"}, "", "8bim, iptc"},
        {"planes.tif", "JXL", "planes.jxl", {"jxlinfo"}, {"lossless, 16-bit RGB"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.to);
        const ProgramRun r = batch(c.to, {at(c.source)}, {"AVIF/depth=12", "AVIF/speed=9", "JXL/lossless=1"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string file = out(c.target);
        std::vector<std::string> info = c.info;
        info.push_back(file);
        const std::string account = output_of(info);
        for (const std::string& h : c.infoHas) EXPECT_TRUE(has(account, h)) << h << "\n" << account;
        if (!c.exif.empty()) EXPECT_EQ(output_of({"exiftool", "-s3", "-n", "-Orientation", "-Artist", file}), c.exif);
        EXPECT_EQ(has(r.out, std::string("dropped: .*") + c.dropped), *c.dropped != '\0') << r.out;
        // The colours are the source's as the imaging library sees them (upright, in RGB).
        const std::string back = at(std::string(c.target) + ".png"), seen = at(std::string(c.target) + ".seen.png");
        if (fs::path(file).extension() == ".jxl")  // the imaging library has no JPEG XL reader here
            ok({"djxl", file, back});
        else
            ok({"convert", file, "-alpha", "off", back});
        ok({"convert", at(c.source), "-auto-orient", "-colorspace", "sRGB", "-alpha", "off", seen});
        EXPECT_GE(psnr(seen, back), 25);
    }
    EXPECT_EQ(output_of({"exiftool", "-s3", "-Title", out("greyalpha.webp")}), "Harbour\n");
    // The turn is reported as the imaging route reports it.
    ASSERT_EQ(batch("WEBP", {at("turned.jpg")}).status, 0);
    EXPECT_EQ(report(".sources[0].actions"), "[\"orient: turned upright (EXIF orientation 6)\"]\n");
}

// Pictures past the imaging library's limits go to today's formats when the format holds
// their size; a WebP cannot be wider than 16383, which is said before anything is written.
TEST_F(ModernFormats, PicturesPastTheLibrarysLimitsConvertWhereTheFormatHoldsThem) {
    ASSERT_TRUE(tram::test::have_program("vips")) << "vips (libvips-tools) is missing";
    ok({"vips", "black", at("big.png"), "6000", "6000", "--bands", "3"});
    ok({"vips", "black", at("wide.png"), "17000", "2000"});
    ProgramRun r = batch("WEBP", {at("big.png"), at("wide.png")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(output_of({"webpmux", "-info", out("big.webp")}), "Canvas size: 6000 x 6000"));
    EXPECT_TRUE(has(r.err, "wide.png.*not written: .*17000 x 2000, larger than WebP allows \\(16383 x 16383\\)"))
        << r.err;
    EXPECT_FALSE(fs::exists(out("wide.webp")));
    // Cut short, such a picture is refused in the decoder's words; nothing is left.
    const std::string big = tram::test::read_file(at("big.png"));
    tram::test::write_file(at("cut.png"), big.substr(0, big.size() / 2));
    r = batch("WEBP", {at("cut.png")});
    EXPECT_TRUE(has(r.err, "cut.png.*not written: .*damaged or truncated")) << r.err;
    EXPECT_FALSE(fs::exists(out("cut.webp")));
    r = batch("AVIF", {at("wide.png")}, {"AVIF/speed=9"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"avifdec", "--info", out("wide.avif")}), "Resolution +: 17000x2000"));
}

}  // namespace

namespace {

// Sources of today's formats go to today's formats without the imaging library unless an
// operation needs it: an animation keeps its frames, a camera raw file stands upright, and
// a resize applies to them as it does to a JPEG.
TEST_F(ModernFormats, TodaysFormatsToTodaysFormatsWithAndWithoutOperations) {
    ok({"convert", "-delay", "20", "-size", "40x30", "xc:white", "xc:red", "xc:blue", at("frames.gif")});
    ok({"gif2webp", "-quiet", at("frames.gif"), "-o", at("frames.webp")});
    write_dng(at("camera.dng"), 64, 40, 6);
    ok({"convert", "-size", "40x30", "plasma:", at("seed.png")});
    ok({"heif-enc", "-q", "90", at("seed.png"), "-o", at("still.heic")});
    ProgramRun r = batch("AVIF", {at("frames.webp")}, {"AVIF/speed=9"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(count(output_of({"avifdec", "--info", out("frames.avif")}), "Decoded frame \\["), 3);
    r = batch("WEBP", {at("camera.dng"), at("still.heic")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(output_of({"webpmux", "-info", out("camera.webp")}), "Canvas size: 40 x 64"));
    EXPECT_TRUE(has(output_of({"webpmux", "-info", out("still.webp")}), "Canvas size: 40 x 30"));
    ok({kBatch, "--to", "WEBP", "--resize", "20x20", "--on-exists", "overwrite", "--out", (root / "small").string(),
        at("still.heic"), at("seed.png")});
    for (const char* name : {"still.webp", "seed.webp"})
        EXPECT_TRUE(has(output_of({"webpmux", "-info", (root / "small" / name).string()}), "Canvas size: 20 x 15"))
            << name;
}

}  // namespace
