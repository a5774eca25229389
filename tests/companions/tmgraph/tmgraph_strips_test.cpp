// The band-by-band conversion of huge pictures, on small fixtures (it does not look at the
// size): every kind of source its decoders take, to every target its writers make, compared
// pixel by pixel with ImageMagick's own reading of the source; and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image_tools.h"
#include "tmgraph/strips.h"

namespace fs = std::filesystem;
using namespace imgtest;
using tmgraph::StripFormat;
using tmgraph::StripResult;
using tmgraph::StripTarget;

namespace {

class Strips : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_folder("strips-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    // convert ARGS... path
    void make(const std::string& name, std::vector<std::string> args, const std::string& coder = "") {
        args.insert(args.begin(), "convert");
        args.push_back(coder + at(name));
        ProgramRun r = run_program(args);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    }
    StripResult convert(const std::string& source, const std::string& target, StripFormat format,
                        int compression = tmgraph::kUndefinedCompression, bool interlace = false) {
        StripTarget t;
        t.path = at(target);
        t.format = format;
        t.quality = format == StripFormat::Jpeg ? 95 : 0;
        t.compression = compression;
        t.interlace = interlace;
        t.comment = "band by band";
        return tmgraph::ConvertByStrips(at(source), t, nullptr);
    }
    // Root mean square difference, 0..1, as ImageMagick's compare measures it (-1: it failed).
    double difference(const std::string& a, const std::string& b, bool alpha) {
        std::vector<std::string> args{"compare", "-metric", "RMSE"};
        if (!alpha) args.insert(args.end(), {"-alpha", "off"});
        args.insert(args.end(), {at(a), at(b), "null:"});
        ProgramRun r = run_program(args);
        const std::size_t open = r.err.find('(');
        return open == std::string::npos ? -1.0 : std::atof(r.err.c_str() + open + 1);
    }
    std::string dir;
};

TEST_F(Strips, EverySourceKindToEveryTargetKeepsItsPixels) {
    struct Source {
        const char* name;
        std::vector<std::string> drawing;
        const char* coder;
        bool alpha;    // the source has transparency
        double lossy;  // what its decoding may differ by (CMYK inks and their profile-free mix)
    };
    const std::vector<Source> sources = {
        {"rgb.jpg", {"-size", "97x61", "-seed", "4", "plasma:", "-quality", "92"}, "", false, 0},
        {"grey.jpg", {"-size", "97x61", "-seed", "5", "plasma:", "-colorspace", "Gray"}, "", false, 0},
        {"cmyk.jpg", {"-size", "97x61", "-seed", "6", "plasma:", "-colorspace", "CMYK"}, "", false, 0.02},
        {"rgba16.png",
         {"-size", "97x61", "-seed", "7", "plasma:", "-depth", "16", "(", "+clone", "-fx", "i/w", ")", "-alpha", "off",
          "-compose", "CopyOpacity", "-composite"},
         "PNG64:",
         true,
         0},
        {"palette-adam7.png",
         {"-size", "97x61", "-seed", "8", "plasma:", "-colors", "16", "-interlace", "PNG"},
         "PNG8:",
         false,
         0},
        {"grey2.png", {"-size", "97x61", "gradient:", "-colorspace", "Gray", "-depth", "2"}, "", false, 0},
        {"tiled-lzw.tif",
         {"-size", "97x61", "-seed", "9", "plasma:", "-compress", "LZW", "-define", "tiff:tile-geometry=32x16"},
         "",
         false,
         0},
        {"rgb16-zip.tif",
         {"-size", "97x61", "-seed", "10", "plasma:", "-depth", "16", "-compress", "Zip"},
         "",
         false,
         0},
        {"jpeg.tif",
         {"-size", "96x64", "-seed", "11", "plasma:", "-compress", "JPEG", "-quality", "95"},
         "",
         false,
         0.01},
        {"palette.tif", {"-size", "97x61", "-seed", "12", "plasma:", "-colors", "8", "-type", "Palette"}, "", false, 0},
        {"bilevel-g4.tif",
         {"-size", "97x61", "-seed", "13", "plasma:", "-monochrome", "-compress", "Group4"},
         "",
         false,
         0},
    };
    struct Target {
        const char* suffix;
        StripFormat format;
        int compression;
        bool interlace;
        bool keepsAlpha;
        double lossy;
        const char* magick;
    };
    const Target targets[] = {
        {".png", StripFormat::Png, 0, false, true, 0, "PNG"},
        {"-adam7.png", StripFormat::Png, 0, true, true, 0, "PNG"},
        {".tif", StripFormat::Tiff, tmgraph::kNoCompression, false, true, 0, "TIFF"},
        {"-lzw.tif", StripFormat::Tiff, tmgraph::kLZWCompression, false, true, 0, "TIFF"},
        {"-zip.tif", StripFormat::Tiff, tmgraph::kZipCompression, false, true, 0, "TIFF"},
        {"-packbits.tif", StripFormat::Tiff, tmgraph::kRunlengthEncodedCompression, false, true, 0, "TIFF"},
        {"-jpeg.tif", StripFormat::Tiff, tmgraph::kJPEGCompression, false, false, 0.05, "TIFF"},
        {".jpg", StripFormat::Jpeg, 0, false, false, 0.05, "JPEG"},
        {".ppm", StripFormat::Ppm, 0, false, false, 0, "PPM"},
        {".bmp", StripFormat::Bmp, 0, false, false, 0, "BMP3"},
    };
    for (const Source& s : sources) {
        make(s.name, s.drawing, s.coder);
        const std::string size = identify(at(s.name), "%wx%h");
        // The library's reading of the source, in RGB as every target holds it.
        const std::string reference = std::string(s.name) + "-reference.png";
        make(reference, {at(s.name), "-colorspace", "sRGB"});
        for (const Target& t : targets) {
            const std::string target = std::string(s.name) + t.suffix;
            ASSERT_EQ(convert(s.name, target, t.format, t.compression, t.interlace), StripResult::Written)
                << target << ": " << tmgraph::LastError();
            EXPECT_EQ(identify(at(target), "%m %wx%h"), std::string(t.magick) + " " + size) << target;
            // 16-bit samples lose their low byte in 8-bit targets: 1/256 at most.
            const double allowed = s.lossy + t.lossy + 0.004;
            const double d = difference(reference, target, s.alpha && t.keepsAlpha);
            EXPECT_GE(d, 0) << target;
            EXPECT_LE(d, allowed) << target;
        }
    }
    // Depth and transparency survive where the target holds them; the comment and
    // interlacing are written.
    EXPECT_EQ(identify(at("rgba16.png.png"), "%z %A"), "16 True");
    EXPECT_EQ(identify(at("rgba16.png.tif"), "%z %A"), "16 True");
    EXPECT_EQ(identify(at("rgb.jpg-adam7.png"), "%[interlace]"), "PNG");
    EXPECT_EQ(identify(at("rgb.jpg.jpg"), "%c"), "band by band");
    EXPECT_EQ(identify(at("grey.jpg.jpg"), "%[colorspace]"), "Gray");
}

TEST_F(Strips, DamagedSourcesAndImpossibleTargetsLeaveNothing) {
    make("ok.png", {"-size", "64x40", "-seed", "2", "plasma:"});
    const std::string png = read_file(at("ok.png"));
    tram::test::write_file(at("cut.png"), png.substr(0, png.size() / 2));
    // An existing target stays as it was when the conversion fails.
    tram::test::write_file(at("cut.png.tif"), "older");
    EXPECT_EQ(convert("cut.png", "cut.png.tif", StripFormat::Tiff), StripResult::Failed);
    EXPECT_NE(tmgraph::LastError().find("cut.png"), std::string::npos) << tmgraph::LastError();
    EXPECT_EQ(read_file(at("cut.png.tif")), "older");

    // A JPEG cut short decodes as far as it goes, with the decoder's warning.
    make("ok.jpg", {"-size", "64x40", "-seed", "2", "plasma:"});
    const std::string jpg = read_file(at("ok.jpg"));
    tram::test::write_file(at("cut.jpg"), jpg.substr(0, jpg.size() * 2 / 3));
    EXPECT_EQ(convert("cut.jpg", "cut.jpg.png", StripFormat::Png), StripResult::Written);
    EXPECT_NE(tmgraph::LastWarning().find("Premature end"), std::string::npos) << tmgraph::LastWarning();
    EXPECT_EQ(identify(at("cut.jpg.png"), "%wx%h"), "64x40");

    // Wider than JPEG can say: told, nothing written (made by a tool without the library's
    // width limit).
    ASSERT_TRUE(have_program("vips")) << "vips (libvips-tools) is missing";
    ASSERT_EQ(run_program({"vips", "black", at("wide.png"), "70000", "2"}).status, 0);
    EXPECT_EQ(convert("wide.png", "wide.jpg", StripFormat::Jpeg), StripResult::Failed);
    EXPECT_NE(tmgraph::LastError().find("65500"), std::string::npos) << tmgraph::LastError();
    EXPECT_FALSE(fs::exists(at("wide.jpg")));

    // Several pages stay with the library, which writes them all.
    make("pages.tif", {"-size", "32x32", "xc:red", "xc:blue"});
    EXPECT_EQ(convert("pages.tif", "pages.png", StripFormat::Png), StripResult::NotApplicable);
    EXPECT_FALSE(fs::exists(at("pages.png")));

    // No temporary file is left beside the targets.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind(".tramorine-", 0), 0u) << e.path();
}

TEST_F(Strips, OnlyPicturesBeyondTheLibrarysMemoryGoByBands) {
    make("small.jpg", {"-size", "640x480", "xc:red"});
    EXPECT_FALSE(tmgraph::WantsStrips(at("small.jpg")));
    tram::test::write_file(at("text.txt"), "not a picture");
    EXPECT_FALSE(tmgraph::WantsStrips(at("text.txt")));
    // 36 megapixels of grey, made by a tool without the library's limits.
    ASSERT_TRUE(have_program("vips")) << "vips (libvips-tools) is missing";
    ASSERT_EQ(run_program({"vips", "black", at("big.png"), "6000", "6000"}).status, 0);
    EXPECT_TRUE(tmgraph::WantsStrips(at("big.png")));
}

// The classic targets, each read back by netpbm's reader of its format (not by the library
// that made the fixtures), compared with the library's reading of the source.
TEST_F(Strips, ClassicTargetsReadBackByTheirOwnReaders) {
    for (const char* p : {"tgatoppm", "pcxtoppm", "sgitopnm", "rasttopnm", "giftopnm", "xwdtopnm", "mtvtoppm",
                          "xpmtoppm", "xbmtopbm", "pnmfile"})
        ASSERT_TRUE(have_program(p)) << p << " (netpbm) is missing";
    make("rgb.jpg", {"-size", "97x61", "-seed", "4", "plasma:", "-quality", "92"});
    make("grey.jpg", {"-size", "97x61", "-seed", "5", "plasma:", "-colorspace", "Gray"});
    make("rgba16.png",
         {"-size", "97x61", "-seed", "7", "plasma:", "-depth", "16", "(", "+clone", "-fx", "i/w", ")", "-alpha", "off",
          "-compose", "CopyOpacity", "-composite"},
         "PNG64:");
    // Runs longer than a packet holds, of a value PCX must escape (0xC8), on an odd width.
    make("flat.png", {"-size", "301x9", "xc:rgb(200,200,200)", "-fill", "rgb(10,220,90)", "-draw", "point 150,4"});
    make("palette.png", {"-size", "97x61", "-seed", "8", "plasma:", "-colors", "16"}, "PNG8:");
    struct Target {
        const char* suffix;
        StripFormat format;
        int colours;
        bool rle, interlace;
        std::vector<std::string> reader;  // writes PNM on its output; "%" stands for the file
        double lossy;                     // what the format's reduction may differ by
    };
    const std::vector<std::string> library{"convert", "%", "-alpha", "off", "ppm:-"};  // no netpbm reader
    const Target targets[] = {
        {".tga", StripFormat::Tga, 0, false, false, {"tgatoppm", "%"}, 0},
        {"-rle.tga", StripFormat::Tga, 0, true, false, {"tgatoppm", "%"}, 0},
        {"-16.tga", StripFormat::Tga, 16, true, false, {"tgatoppm", "%"}, 0.12},
        {".pcx", StripFormat::Pcx, 0, false, false, {"pcxtoppm", "%"}, 0},
        {".dcx", StripFormat::Dcx, 0, false, false, library, 0},
        {".sgi", StripFormat::Sgi, 0, false, false, {"sgitopnm", "%"}, 0},
        {".ras", StripFormat::Ras, 0, false, false, {"rasttopnm", "%"}, 0},
        {".pnm", StripFormat::Pnm, 0, false, false, {"cat", "%"}, 0},
        {".xwd", StripFormat::Xwd, 0, false, false, {"xwdtopnm", "%"}, 0},
        {".mtv", StripFormat::Mtv, 0, false, false, {"mtvtoppm", "%"}, 0},
        {".avs", StripFormat::Avs, 0, false, false, library, 0},
        {".xpm", StripFormat::Xpm, 0, false, false, {"xpmtoppm", "%"}, 0.05},
        {".gif", StripFormat::Gif, 0, false, false, {"giftopnm", "%"}, 0.05},
        {"-interlaced.gif", StripFormat::Gif, 0, false, true, {"giftopnm", "%"}, 0.05},
        {"-8.gif", StripFormat::Gif, 8, false, false, {"giftopnm", "%"}, 0.15},
    };
    for (const char* source : {"rgb.jpg", "grey.jpg", "rgba16.png", "flat.png", "palette.png"}) {
        const std::string reference = std::string(source) + "-reference.png";
        make(reference, {at(source), "-alpha", "off", "-colorspace", "sRGB"});
        for (const Target& t : targets) {
            const std::string target = std::string(source) + t.suffix;
            StripTarget st;
            st.path = at(target);
            st.format = t.format;
            st.colours = t.colours;
            st.rle = t.rle;
            st.interlace = t.interlace;
            ASSERT_EQ(tmgraph::ConvertByStrips(at(source), st, nullptr), StripResult::Written)
                << target << ": " << tmgraph::LastError();
            std::vector<std::string> reader = t.reader;
            std::replace(reader.begin(), reader.end(), std::string("%"), at(target));
            ProgramRun r = run_program(reader);
            ASSERT_EQ(r.status, 0) << target << ": " << r.err;
            tram::test::write_file(at(target + ".pnm"), r.out);
            EXPECT_NE(run_program({"pnmfile", at(target + ".pnm")}).out.find(identify(at(source), "%w by %h")),
                      std::string::npos)
                << target;
            // Transparent pixels of a GIF or XPM read back as any colour: compared opaque only.
            if (std::string(source) == "rgba16.png" && (t.format == StripFormat::Gif || t.format == StripFormat::Xpm))
                continue;
            const double d = difference(reference, target + ".pnm", false);
            EXPECT_GE(d, 0) << target;
            EXPECT_LE(d, t.lossy + 0.004) << target;
        }
    }
    // A picture of few colours keeps them exactly in a GIF; the flat one's packets are few.
    EXPECT_EQ(difference("palette.png-reference.png", "palette.png.gif.pnm", false), 0.0);
    EXPECT_EQ(difference("flat.png-reference.png", "flat.png-8.gif.pnm", false), 0.0);
    EXPECT_LT(fs::file_size(at("flat.png-rle.tga")), fs::file_size(at("flat.png.tga")) / 20);
    EXPECT_EQ(identify(at("rgb.jpg-interlaced.gif"), "%[interlace]"), "GIF");
    // 16-bit samples and alpha stay in SGI; TGA keeps alpha; GIF makes the clear half transparent.
    EXPECT_NE(run_program({"pnmfile", at("rgba16.png.sgi.pnm")}).out.find("maxval 65535"), std::string::npos);
    make("rgba16-alpha.png", {at("rgba16.png"), "-alpha", "extract", "-depth", "8"});
    ASSERT_EQ(run_program({"tgatoppm", "-alphaout=" + at("tga-alpha.pgm"), at("rgba16.png.tga")}).status, 0);
    EXPECT_LE(difference("rgba16-alpha.png", "tga-alpha.pgm", false), 0.004);
    make("rgba16-clear.png", {at("rgba16-alpha.png"), "-threshold", "50%"});
    ASSERT_EQ(run_program({"giftopnm", "-alphaout=" + at("gif-alpha.pgm"), at("rgba16.png.gif")}).status, 0);
    EXPECT_LE(difference("rgba16-clear.png", "gif-alpha.pgm", false), 0.02);
}

TEST_F(Strips, GreyAndBilevelTargetsAndGifOptions) {
    make("rgb.png", {"-size", "97x61", "-seed", "4", "plasma:"});
    make("rgb16.png", {"-size", "97x61", "-seed", "4", "plasma:", "-depth", "16"});
    auto convert_to = [&](const std::string& source, const std::string& target, StripFormat f, StripTarget st = {}) {
        st.path = at(target);
        st.format = f;
        EXPECT_EQ(tmgraph::ConvertByStrips(at(source), st, nullptr), StripResult::Written)
            << target << ": " << tmgraph::LastError();
    };
    // PGM: the luma the library computes, 16 bits kept.
    convert_to("rgb.png", "rgb.pgm", StripFormat::Pgm);
    convert_to("rgb16.png", "rgb16.pgm", StripFormat::Pgm);
    make("luma.png", {at("rgb.png"), "-grayscale", "Rec709Luma"});
    EXPECT_LE(difference("luma.png", "rgb.pgm", false), 0.004);
    EXPECT_EQ(identify(at("rgb16.pgm"), "%m %z %[colorspace]"), "PGM 16 Gray");
    // PBM: dithered black and white, as light on the whole as the picture.
    convert_to("rgb.png", "rgb.pbm", StripFormat::Pbm);
    EXPECT_EQ(run_program({"pbmtoascii", at("rgb.pbm")}).status, 0);
    const double light = std::atof(identify(at("luma.png"), "%[fx:mean]").c_str());
    EXPECT_NEAR(std::atof(identify(at("rgb.pbm"), "%[fx:mean]").c_str()), light, 0.03);
    // XBM: the same dithering, as C source (netpbm reads it back).
    convert_to("rgb.png", "rgb.xbm", StripFormat::Xbm);
    ProgramRun xbm = run_program({"xbmtopbm", at("rgb.xbm")});
    ASSERT_EQ(xbm.status, 0) << xbm.err;
    tram::test::write_file(at("xbm.pbm"), xbm.out);
    EXPECT_EQ(read_file(at("xbm.pbm")), read_file(at("rgb.pbm")));
    EXPECT_NE(read_file(at("rgb.xbm")).find("#define rgb_width 97"), std::string::npos);
    // GIF: 87a writes no extension; 89a the comment and the transparent colour.
    make("two.png", {"-size", "40x20", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 19,19"});
    StripTarget old;
    old.gif87 = true;
    old.comment = "not in 87a";
    convert_to("two.png", "old.gif", StripFormat::Gif, old);
    EXPECT_EQ(read_file(at("old.gif")).substr(0, 6), "GIF87a");
    EXPECT_EQ(identify(at("old.gif"), "%c"), "");
    StripTarget clear;
    clear.comment = "band by band";
    clear.transparent = 0x0000FF;
    convert_to("two.png", "clear.gif", StripFormat::Gif, clear);
    EXPECT_EQ(identify(at("clear.gif"), "%c"), "band by band");
    ASSERT_EQ(run_program({"giftopnm", "-alphaout=" + at("clear.pgm"), at("clear.gif")}).status, 0);
    EXPECT_EQ(identify(at("clear.pgm"), "%[fx:mean]"), "0.5");
    // Two colours: black and white, as the library's -monochrome.
    StripTarget mono;
    mono.colours = 2;
    convert_to("rgb.png", "mono.gif", StripFormat::Gif, mono);
    EXPECT_EQ(identify(at("mono.gif"), "%k"), "2");
}

// PNG, TIFF and BMP of a colour count: a palette of the fewest bits, black and white in one
// bit (TIFF's fax codings too), BMP's run-length coding of 8 bits; read back by tools of
// their own.
TEST_F(Strips, PalettesOfPngTiffAndBmp) {
    for (const char* p : {"tiffinfo", "tifftopnm", "pngtopnm", "bmptopnm", "file"})
        ASSERT_TRUE(have_program(p)) << p << " is missing";
    make("rgb.png", {"-size", "97x61", "-seed", "4", "plasma:"});
    make("sixteen.png", {"-size", "97x61", "-seed", "8", "plasma:", "-colors", "16"}, "PNG24:");
    make("rgba.png",
         {"-size", "97x61", "-seed", "7", "plasma:", "(", "+clone", "-fx", "i/w", ")", "-alpha", "off", "-compose",
          "CopyOpacity", "-composite"},
         "PNG32:");
    struct Case {
        const char* source;
        const char* target;
        StripFormat format;
        int colours, compression;
        bool rle;
        const char* file;  // what `file` or tiffinfo says of it
        double lossy;      // against the source, read back by pngtopnm or tifftopnm; < 0: not compared
    };
    const Case cases[] = {
        {"rgb.png", "rgb-16.png", StripFormat::Png, 16, 0, false, "4-bit colormap", 0.12},
        {"sixteen.png", "sixteen-16.png", StripFormat::Png, 16, 0, false, "4-bit colormap", 0},
        {"rgb.png", "rgb-256.png", StripFormat::Png, 256, 0, false, "8-bit colormap", 0.05},
        {"rgb.png", "rgb-2.png", StripFormat::Png, 2, 0, false, "1-bit colormap", -1},
        {"rgba.png", "rgba-256.png", StripFormat::Png, 256, 0, false, "8-bit colormap", -1},
        {"rgb.png", "rgb-16.tif", StripFormat::Tiff, 16, tmgraph::kLZWCompression, false, "Bits/Sample: 4", 0.12},
        {"sixteen.png", "sixteen-256.tif", StripFormat::Tiff, 256, tmgraph::kZipCompression, false, "Bits/Sample: 8",
         0},
        {"rgb.png", "rgb-2.tif", StripFormat::Tiff, 2, tmgraph::kNoCompression, false, "min-is-black", -1},
        {"rgb.png", "rgb-g4.tif", StripFormat::Tiff, 0, tmgraph::kGroup4Compression, false, "CCITT Group 4", -1},
        {"rgb.png", "rgb-g3.tif", StripFormat::Tiff, 0, tmgraph::kFaxCompression, false, "CCITT Group 3", -1},
        {"rgb.png", "rgb-16.bmp", StripFormat::Bmp, 16, 0, false, "97 x 61 x 4", 0.12},
        {"sixteen.png", "sixteen-256.bmp", StripFormat::Bmp, 256, 0, true, "97 x 61 x 8", 0},
        {"rgb.png", "rgb-256.bmp", StripFormat::Bmp, 256, 0, true, "97 x 61 x 8", 0.05},
        {"rgb.png", "rgb-2.bmp", StripFormat::Bmp, 2, 0, false, "97 x 61 x 1", -1},
    };
    make("luma.png", {at("rgb.png"), "-grayscale", "Rec709Luma"});
    const double light = std::atof(identify(at("luma.png"), "%[fx:mean]").c_str());
    for (const Case& c : cases) {
        StripTarget t;
        t.path = at(c.target);
        t.format = c.format;
        t.colours = c.colours;
        t.compression = c.compression;
        t.rle = c.rle;
        ASSERT_EQ(tmgraph::ConvertByStrips(at(c.source), t, nullptr), StripResult::Written)
            << c.target << ": " << tmgraph::LastError();
        const bool tiff = c.format == StripFormat::Tiff;
        ProgramRun info = run_program({tiff ? "tiffinfo" : "file", at(c.target)});
        EXPECT_NE(info.out.find(c.file), std::string::npos) << c.target << ": " << info.out;
        ProgramRun back = run_program({tiff                           ? "tifftopnm"
                                       : c.format == StripFormat::Png ? "pngtopnm"
                                                                      : "bmptopnm",
                                       at(c.target)});
        ASSERT_EQ(back.status, 0) << c.target << ": " << back.err;
        tram::test::write_file(at(std::string(c.target) + ".pnm"), back.out);
        const std::string pnm = std::string(c.target) + ".pnm";
        if (c.lossy >= 0) {
            EXPECT_LE(difference(c.source, pnm, false), c.lossy + 0.004) << c.target;
        } else if (std::string(c.source) == "rgb.png") {  // black and white, as light as the picture
            EXPECT_EQ(identify(at(pnm), "%k"), "2") << c.target;
            EXPECT_NEAR(std::atof(identify(at(pnm), "%[fx:mean]").c_str()), light, 0.03) << c.target;
        }
    }
    EXPECT_EQ(identify(at("sixteen-16.png"), "%k"), "16");
    // Run-length coding: the runs of a few colours take less than the indexes.
    EXPECT_NE(run_program({"file", at("rgb-256.bmp")}).out.find("x 8, 1 compression"), std::string::npos);  // BI_RLE8
    EXPECT_LT(fs::file_size(at("sixteen-256.bmp")), 97u * 61u);
    // Alpha below half becomes the palette's transparent entry.
    EXPECT_EQ(identify(at("rgba-256.png"), "%A"), "True");
    make("rgba-clear.png", {at("rgba.png"), "-alpha", "extract", "-threshold", "50%"});
    make("rgba-256-clear.png", {at("rgba-256.png"), "-alpha", "extract"});
    EXPECT_LE(difference("rgba-clear.png", "rgba-256-clear.png", false), 0.02);
}

// Each format's own size limit, told before anything is written.
TEST_F(Strips, SizesBeyondAFormatsFieldsAreRefused) {
    ASSERT_TRUE(have_program("vips")) << "vips (libvips-tools) is missing";
    ASSERT_EQ(run_program({"vips", "black", at("wide.png"), "70000", "2"}).status, 0);
    const struct {
        const char* name;
        StripFormat format;
        const char* limit;
    } cases[] = {{"wide.tga", StripFormat::Tga, "65535"},
                 {"wide.sgi", StripFormat::Sgi, "65535"},
                 {"wide.gif", StripFormat::Gif, "65535"},
                 {"wide.pcx", StripFormat::Pcx, "65534"}};
    for (const auto& c : cases) {
        StripTarget t;
        t.path = at(c.name);
        t.format = c.format;
        EXPECT_EQ(tmgraph::ConvertByStrips(at("wide.png"), t, nullptr), StripResult::Failed) << c.name;
        EXPECT_NE(tmgraph::LastError().find(c.limit), std::string::npos) << tmgraph::LastError();
        EXPECT_NE(tmgraph::LastError().find("70000x2"), std::string::npos) << tmgraph::LastError();
        EXPECT_FALSE(fs::exists(at(c.name))) << c.name;
    }
    // Sun raster and PGM have 32-bit fields: the same picture is written.
    for (StripFormat f : {StripFormat::Ras, StripFormat::Pgm}) {
        StripTarget t;
        t.path = at("wide.out");
        t.format = f;
        EXPECT_EQ(tmgraph::ConvertByStrips(at("wide.png"), t, nullptr), StripResult::Written) << tmgraph::LastError();
    }
}

// A camera's EXIF (its orientation as stored, its Exif and GPS directories), XMP and ICC
// profile go where the target has a place for them; the rest is named.
TEST_F(Strips, MetadataGoesWhereTheTargetHoldsIt) {
    ASSERT_TRUE(have_program("exiftool")) << "exiftool (libimage-exiftool-perl) is missing";
    const std::string icc = "/usr/share/color/icc/ghostscript/a98.icc";
    ASSERT_TRUE(fs::exists(icc)) << icc << " (ghostscript) is missing";
    make("camera.jpg", {"-size", "64x40", "-seed", "3", "plasma:", "-profile", icc});
    ASSERT_EQ(run_program({"exiftool", "-q", "-q", "-overwrite_original", "-Artist=Band Tester", "-Model=Cam 9",
                           "-XMP-dc:Title=bands", "-ExposureTime=0.008", "-GPSLatitude=48.5", "-GPSLatitudeRef=N",
                           "-Orientation=6", "-n", at("camera.jpg")})
                  .status,
              0);
    const struct {
        const char* name;
        StripFormat format;
        std::vector<std::string> dropped;
        const char* tags;  // what exiftool reads back, -s -s -s
    } cases[] = {
        {"camera.out.jpg", StripFormat::Jpeg, {}, "Band Tester\nCam 9\nbands\n6\n0.008\n48.5\n"},
        {"camera.png", StripFormat::Png, {}, "Band Tester\nCam 9\nbands\n6\n0.008\n48.5\n"},
        {"camera.tif", StripFormat::Tiff, {}, "Band Tester\nCam 9\nbands\n6\n0.008\n48.5\n"},
        {"camera.tga", StripFormat::Tga, {"exif", "xmp", "icc"}, ""},
    };
    for (const auto& c : cases) {
        StripTarget t;
        t.path = at(c.name);
        t.format = c.format;
        ASSERT_EQ(tmgraph::ConvertByStrips(at("camera.jpg"), t, nullptr), StripResult::Written) << tmgraph::LastError();
        EXPECT_EQ(tmgraph::LastDropped(), c.dropped) << c.name;
        ProgramRun r = run_program({"exiftool", "-s", "-s", "-s", "-n", "-Artist", "-Model", "-XMP-dc:Title",
                                    "-Orientation", "-ExposureTime", "-GPSLatitude", at(c.name)});
        EXPECT_EQ(r.out, c.tags) << c.name;
        if (c.format != StripFormat::Tga)
            EXPECT_EQ(identify(at(c.name), "%[icc:description]"), identify(at("camera.jpg"), "%[icc:description]"))
                << c.name;
        if (c.format == StripFormat::Png) {  // one eXIf chunk, as the PNG specification allows
            ProgramRun check = run_program({"pngcheck", "-q", at(c.name)});
            EXPECT_EQ(check.status, 0) << check.out;
        }
    }
}

// A JPEG is turned upright by its EXIF orientation as the library turns it (which then says
// 1), through either pass of a palette target too.
TEST_F(Strips, JpegsAreTurnedUprightAsTheLibraryTurnsThem) {
    ASSERT_TRUE(have_program("exiftool")) << "exiftool (libimage-exiftool-perl) is missing";
    make("plain.jpg", {"-size", "41x23", "-seed", "6", "plasma:", "-quality", "95"});
    for (int o = 1; o <= 8; ++o) {
        const std::string name = "o" + std::to_string(o) + ".jpg";
        fs::copy_file(at("plain.jpg"), at(name));
        ASSERT_EQ(run_program({"exiftool", "-q", "-q", "-overwrite_original", "-Orientation=" + std::to_string(o), "-n",
                               at(name)})
                      .status,
                  0);
        make(name + "-upright.png", {at(name), "-auto-orient"});
        for (StripFormat f : {StripFormat::Png, StripFormat::Gif}) {
            const std::string target = name + (f == StripFormat::Png ? ".png" : ".gif");
            StripTarget t;
            t.path = at(target);
            t.format = f;
            t.upright = true;
            ASSERT_EQ(tmgraph::ConvertByStrips(at(name), t, nullptr), StripResult::Written) << tmgraph::LastError();
            EXPECT_EQ(identify(at(target), "%wx%h"), o >= 5 ? "23x41" : "41x23") << target;
            EXPECT_LE(difference(name + "-upright.png", target, false), f == StripFormat::Png ? 0.002 : 0.05) << target;
        }
        ProgramRun r = run_program({"exiftool", "-s", "-s", "-s", "-n", "-Orientation", at(name + ".png")});
        EXPECT_EQ(r.out, "1\n") << name;
    }
}

// The camera's orientation is read from the JPEG's header alone, in either byte order,
// so that a picture too large to be turned says it is written as stored.
TEST_F(Strips, TheOrientationOfAJpegIsReadFromItsHeader) {
    ASSERT_TRUE(have_program("exiftool")) << "exiftool (libimage-exiftool-perl) is missing";
    make("plain.jpg", {"-size", "20x10", "xc:red"});
    EXPECT_EQ(tmgraph::JpegOrientation(at("plain.jpg")), 0);
    const struct {
        const char* name;
        const char* order;
        int orientation;
    } cases[] = {{"mm.jpg", "MM", 6}, {"ii.jpg", "II", 8}, {"up.jpg", "II", 1}};
    for (const auto& c : cases) {
        fs::copy_file(at("plain.jpg"), at(c.name));
        ASSERT_EQ(run_program({"exiftool", "-q", "-q", "-overwrite_original", std::string("-ExifByteOrder=") + c.order,
                               "-Orientation=" + std::to_string(c.orientation), "-n", at(c.name)})
                      .status,
                  0);
        EXPECT_EQ(tmgraph::JpegOrientation(at(c.name)), c.orientation) << c.name;
    }
    make("not.png", {"-size", "20x10", "xc:red"});
    EXPECT_EQ(tmgraph::JpegOrientation(at("not.png")), 0);
    tram::test::write_file(at("cut.jpg"), std::string("\xFF\xD8\xFF\xE1\x40\x00"
                                                      "Exif",
                                                      10));
    EXPECT_EQ(tmgraph::JpegOrientation(at("cut.jpg")), 0);
}

}  // namespace
