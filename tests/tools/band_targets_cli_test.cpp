// tramorine-batch on pictures the imaging library may not hold, to the classic raster
// targets, with the Settings as a fresh installation has them and as the option dialogs
// change them. The library's width and height limits are lowered for the run (below the
// system policy, as the environment may), so that a small fixture takes the band path
// that a camera's 100 megapixels take (big_pictures_cli_test runs those).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class BandTargets : public tram::test::TempFolder {
protected:
    BandTargets() : TempFolder("bands") {}
    void SetUp() override {
        TempFolder::SetUp();
        ::setenv("XDG_CONFIG_HOME", at("config").c_str(), 1);
        ProgramRun r =
            run_program({"convert", "-size", "300x180", "-seed", "3", "plasma:", "-quality", "95", at("camera.jpg")});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(tram::test::have_program("exiftool")) << "exiftool (libimage-exiftool-perl) is missing";
        r = run_program({"exiftool", "-q", "-q", "-overwrite_original", "-Artist=Band Tester", "-Orientation=6", "-n",
                         at("camera.jpg")});
        ASSERT_EQ(r.status, 0) << r.err;
        ::setenv("MAGICK_WIDTH_LIMIT", "200", 1);
        ::setenv("MAGICK_HEIGHT_LIMIT", "200", 1);
    }
    void TearDown() override {
        ::unsetenv("MAGICK_WIDTH_LIMIT");
        ::unsetenv("MAGICK_HEIGHT_LIMIT");
        TempFolder::TearDown();
    }
    ProgramRun batch(const std::string& to, std::vector<std::string> more = {}) {
        std::vector<std::string> argv{kBatch, "--yes", "--to", to, "--out", at("out"), "--report", at("report.json")};
        argv.insert(argv.end(), more.begin(), more.end());
        argv.push_back(at("camera.jpg"));
        return run_program(argv, 300);
    }
    // identify, without this run's lowered limits.
    std::string identify(const std::string& name, const std::string& format) {
        return run_program({"env", "-u", "MAGICK_WIDTH_LIMIT", "-u", "MAGICK_HEIGHT_LIMIT", "identify", "-format",
                            format, at(name)})
            .out;
    }
    // A program run without this run's lowered limits.
    static ProgramRun unlimited(std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"env", "-u", "MAGICK_WIDTH_LIMIT", "-u", "MAGICK_HEIGHT_LIMIT"});
        return run_program(argv, 300);
    }
    // The netpbm reader's output, as pnmfile describes it ("" when it could not read it).
    std::string read_back(const std::vector<std::string>& reader, const std::string& name) {
        std::vector<std::string> argv = reader;
        argv.push_back(at("out/" + name));
        ProgramRun r = run_program(argv);
        if (r.status != 0) return "";
        tram::test::write_file(at("back.pnm"), r.out);
        return run_program({"pnmfile", at("back.pnm")}).out;
    }
};

TEST_F(BandTargets, EveryClassicTargetIsWrittenWithTheFirstSettings) {
    const struct {
        const char* to;
        const char* file;
        std::vector<std::string> reader;
        const char* kind;  // what pnmfile says of the reader's output
    } cases[] = {
        {"TGA", "camera.tga", {"tgatoppm"}, "PPM raw, 180 by 300"},
        {"PCX", "camera.pcx", {"pcxtoppm"}, "PPM raw, 180 by 300"},
        {"SGI", "camera.sgi", {"sgitopnm"}, "PPM raw, 180 by 300"},
        {"RAS", "camera.ras", {"rasttopnm"}, "PPM raw, 180 by 300"},
        {"PGM", "camera.pgm", {"cat"}, "PGM raw, 180 by 300"},
        {"PBM", "camera.pbm", {"cat"}, "PBM raw, 180 by 300"},
        {"PNM", "camera.pnm", {"cat"}, "PPM raw, 180 by 300"},
        {"GIF", "camera.gif", {"giftopnm"}, "PPM raw, 180 by 300"},
        {"BMP", "camera.bmp", {"bmptopnm"}, "PPM raw, 180 by 300"},
        {"DIB", "camera.dib", {"bmptopnm"}, "PPM raw, 180 by 300"},
        {"XWD", "camera.xwd", {"xwdtopnm"}, "PPM raw, 180 by 300"},
        {"MTV", "camera.mtv", {"mtvtoppm"}, "PPM raw, 180 by 300"},
        {"XPM", "camera.xpm", {"xpmtoppm"}, "PPM raw, 180 by 300"},
        {"XBM", "camera.xbm", {"xbmtopbm"}, "PBM raw, 180 by 300"},
    };
    for (const auto& c : cases) {
        ProgramRun r = batch(c.to);
        ASSERT_EQ(r.status, 0) << c.to << ": " << r.out << r.err;
        EXPECT_NE(read_back(c.reader, c.file).find(c.kind), std::string::npos) << c.file;
        // Turned upright (180 wide, as the library route turns it); no target of these holds EXIF.
        const std::string report = tram::test::read_file(at("report.json"));
        EXPECT_NE(report.find("\"dropped\": [\n                \"exif\"\n            ]"), std::string::npos)
            << c.to << ": " << report;
    }
}

TEST_F(BandTargets, TheOptionsOfTgaAndGifAreHonoured) {
    ProgramRun r = batch("TGA", {"--set", "TARGA/compression=1", "--set", "TARGA/nbcolors=16"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string tga = tram::test::read_file(at("out/camera.tga"));
    ASSERT_GT(tga.size(), 18u);
    EXPECT_EQ(int(tga[2]), 9) << "a run-length coded, colour-mapped TGA";
    EXPECT_EQ(int(static_cast<unsigned char>(tga[5])), 16) << "16 colours in its map";
    EXPECT_NE(read_back({"tgatoppm"}, "camera.tga").find("180 by 300"), std::string::npos);

    r = batch("GIF", {"--set", "GIF/nbcolors=16", "--set", "GIF/interlace=1", "--set", "GIF/comment=1", "--set",
                      "GIF/commentTxt=from bands"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(identify("out/camera.gif", "%wx%h %k %[interlace] %c"), "180x300 16 GIF from bands");
}

// Kept as stored when the settings say so: the orientation stays in the EXIF for viewers.
TEST_F(BandTargets, KeepOrientationWritesTheRowsAsStored) {
    ProgramRun r = batch("JPG", {"--set", "Tramorine/keepOrientation=1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(identify("out/camera.jpg", "%wx%h"), "300x180");
    EXPECT_EQ(run_program({"exiftool", "-s", "-s", "-s", "-n", "-Orientation", at("out/camera.jpg")}).out, "6\n");
}

TEST_F(BandTargets, ColourCountsOfPngAndTiffMakePalettes) {
    ProgramRun r = batch("PNG", {"--set", "PNG/nbcolors=16"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(run_program({"file", at("out/camera.png")}).out.find("180 x 300, 4-bit colormap"), std::string::npos);
    r = batch("TIF", {"--set", "TIFF/compression=13"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(run_program({"tiffinfo", at("out/camera.tif")}).out.find("CCITT Group 4"), std::string::npos);
    EXPECT_EQ(identify("out/camera.tif", "%wx%h %k"), "180x300 2");
}

TEST_F(BandTargets, JpegAndPngKeepTheCamerasExif) {
    for (const char* to : {"JPG", "PNG"}) {
        ProgramRun r = batch(to);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(tram::test::read_file(at("report.json")).find("\"dropped\""), std::string::npos) << to;
    }
    for (const char* name : {"out/camera.jpg", "out/camera.png"}) {
        ProgramRun r = run_program({"exiftool", "-s", "-s", "-s", "-n", "-Artist", "-Orientation", at(name)});
        EXPECT_EQ(r.out, "Band Tester\n1\n") << name;
        EXPECT_EQ(identify(name, "%wx%h"), "180x300") << name;
    }
}

// A transparent colour of PNG clears exactly the pixels the library's -transparent clears:
// as a tRNS colour, on alpha the source has, on grey, and in a palette. The band file's
// alpha is compared with the library route's on the same source (limits as the system has them).
TEST_F(BandTargets, PngTransparentColourClearsWhatTheLibraryClears) {
    const std::string draw = "rectangle 20,10 119,69";
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "-seed", "5", "plasma:", "-fill", "#FF0000", "-draw", draw,
                         "-depth", "8", "PNG24:" + at("rgb.png")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", at("rgb.png"), "-alpha", "set", "-channel", "A", "-fx", "i<40?0.5:1",
                         "PNG32:" + at("rgba.png")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:", "-fill", "#808080", "-draw", draw, "-depth", "16",
                         "PNG48:" + at("wide.png")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:", "-fill", "#808080", "-draw", draw, "-colorspace",
                         "gray", "-depth", "8", "PNG8:" + at("grey8.png")})
                  .status,
              0);
    const struct {
        const char* source;
        const char* colour;
        std::vector<std::string> more;
    } cases[] = {
        {"rgb", "#FF0000", {}},
        {"rgba", "#FF0000", {}},
        {"wide", "#808080", {}},
        {"grey8", "#808080", {}},
        {"rgb", "#FF0000", {"--set", "PNG/nbcolors=16"}},
    };
    for (const auto& c : cases) {
        const std::string source = at(std::string(c.source) + ".png");
        std::vector<std::string> argv{kBatch,  "--yes",
                                      "--to",  "PNG",
                                      "--set", "PNG/transparency=1",
                                      "--set", std::string("PNG/color=") + c.colour};
        argv.insert(argv.end(), c.more.begin(), c.more.end());
        for (const char* where : {"bands", "library"}) {
            std::vector<std::string> run = argv;
            run.insert(run.end(), {"--out", at(where), source});
            ProgramRun r = std::string(where) == "library" ? unlimited(run) : run_program(run, 300);
            ASSERT_EQ(r.status, 0) << c.source << " " << where << ": " << r.out << r.err;
            ASSERT_EQ(unlimited({"convert", at(std::string(where) + "/" + c.source + ".png"), "-alpha", "extract",
                                 "-threshold", "99%", at(std::string(where) + "-mask.pgm")})
                          .status,
                      0);
        }
        const ProgramRun diff =
            unlimited({"compare", "-metric", "AE", at("bands-mask.pgm"), at("library-mask.pgm"), "null:"});
        EXPECT_EQ(diff.err, "0") << c.source << ": pixels whose transparency differs from the library's";
        // The rectangle at least is clear.
        EXPECT_EQ(identify("bands/" + std::string(c.source) + ".png", "%[fx:p{50,30}.a]"), "0") << c.source;
    }
}

// Several sources into one TIFF, DCX or GIF, a big one among them: a picture each, the
// big one by bands (turned upright), the small ones through the library, an unreadable one
// left out and named; the TIFF options hold for every directory, a palette's survey included.
TEST_F(BandTargets, SeveralSourcesIntoOneFileMakeAPictureEach) {
    ASSERT_EQ(unlimited({"convert", "-size", "120x90", "gradient:yellow-navy", "-depth", "8", at("small.png")}).status,
              0);
    tram::test::write_file(at("broken.jpg"), "not a picture");
    const struct {
        std::vector<std::string> set;
        const char* compression;  // as tiffinfo names it
        const char* colours;      // %k of the first page
        const char* out;
    } cases[] = {
        {{"--set", "TIFF/compression=3"}, "LZW", "", "true"},
        {{"--set", "TIFF/compression=3", "--set", "TIFF/nbcolors=16"}, "LZW", "16", "palette"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{kBatch, "--yes", "--to", "TIF", "--single", "album", "--out", at(c.out)};
        argv.insert(argv.end(), c.set.begin(), c.set.end());
        argv.insert(argv.end(), {at("camera.jpg"), at("small.png"), at("broken.jpg")});
        ProgramRun r = run_program(argv, 300);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("left out: " + at("broken.jpg")), std::string::npos) << r.out;
        const std::string info = run_program({"tiffinfo", at(std::string(c.out) + "/album.tif")}).out;
        std::size_t directories = 0, compressed = 0;
        for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos;
             at = info.find("TIFF Directory", at + 1))
            ++directories;
        for (std::size_t at = info.find(c.compression); at != std::string::npos; at = info.find(c.compression, at + 1))
            ++compressed;
        EXPECT_EQ(directories, 2u) << info;
        EXPECT_EQ(compressed, 2u) << info;
        EXPECT_EQ(identify(std::string(c.out) + "/album.tif", "%wx%h;"), "180x300;120x90;");
        if (*c.colours) {
            EXPECT_EQ(identify(std::string(c.out) + "/album.tif[0]", "%k"), c.colours);
        } else {
            // The small picture as the library read it, sample for sample.
            EXPECT_EQ(unlimited({"compare", "-metric", "AE", at("small.png"), at(std::string(c.out) + "/album.tif[1]"),
                                 "null:"})
                          .err,
                      "0");
        }
    }
    // DCX: a PCX page each, as GraphicsMagick reads them.
    ProgramRun r = run_program({kBatch, "--yes", "--to", "DCX", "--single", "album", "--out", at("dcx"),
                                at("camera.jpg"), at("small.png"), at("broken.jpg")},
                               300);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(unlimited({"gm", "identify", "-format", "%m %wx%h;", at("dcx/album.dcx")}).out,
              "DCX 180x300;DCX 120x90;\n");
    EXPECT_EQ(unlimited({"compare", "-metric", "AE", at("small.png"), at("dcx/album.dcx[1]"), "null:"}).err, "0");

    // GIF: an animation of a frame each, with the group's interval, played endlessly.
    r = run_program({kBatch, "--yes", "--to", "GIF", "--single", "album", "--set", "GIF/interval=25", "--set",
                     "GIF/loop=1", "--out", at("gif"), at("camera.jpg"), at("small.png"), at("broken.jpg")},
                    300);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = run_program({"giftopnm", "-image=all", at("gif/album.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    tram::test::write_file(at("frames.pnm"), r.out);
    const std::string frames = run_program({"pnmfile", "-allimages", at("frames.pnm")}).out;
    EXPECT_NE(frames.find("0:\tPPM raw, 180 by 300"), std::string::npos) << frames;
    EXPECT_NE(frames.find("1:\tPPM raw, 120 by 90"), std::string::npos) << frames;
    EXPECT_EQ(frames.find("2:"), std::string::npos) << frames;
    EXPECT_EQ(identify("gif/album.gif", "%T;"), "25;25;");
    EXPECT_NE(tram::test::read_file(at("gif/album.gif")).find(std::string("NETSCAPE2.0\x03\x01\0\0\0", 16)),
              std::string::npos)
        << "an endless loop";
}
// A big source whose rows end early stops the whole target: nothing is left under its name,
// and the reason names the source.
TEST_F(BandTargets, SeveralSourcesStopAtABigOneCutShort) {
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "-seed", "9", "plasma:", at("whole.png")}).status, 0);
    const std::string png = tram::test::read_file(at("whole.png"));
    tram::test::write_file(at("cut.png"), png.substr(0, png.size() / 2));
    ProgramRun r = run_program(
        {kBatch, "--yes", "--to", "TIF", "--single", "album", "--out", at("cut"), at("camera.jpg"), at("cut.png")},
        300);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE((r.out + r.err).find("cut.png"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(at("cut")) && !std::filesystem::is_empty(at("cut")));
}

// FITS by bands is the file the library route writes, byte for byte (one plane for a grey
// picture, three for colour rows even of grey content; 16 bits unsigned; rows bottom-up),
// and passes the format's own verifier.
TEST_F(BandTargets, FitsIsWhatTheLibraryRouteWrites) {
    ASSERT_TRUE(tram::test::have_program("fitsverify")) << "fitsverify is missing";
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:", "-depth", "8", "-define", "png:color-type=0",
                         at("grey.png")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:", "-type", "TrueColor", "-depth", "8",
                         "PNG24:" + at("greyish.png")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:red-navy", "-depth", "16", "PNG48:" + at("wide.png")})
                  .status,
              0);
    for (const char* source : {"camera.jpg", "grey.png", "greyish.png", "wide.png"}) {
        ProgramRun r = run_program({kBatch, "--yes", "--to", "FTS", "--out", at("bands"), at(source)}, 300);
        ASSERT_EQ(r.status, 0) << source << ": " << r.out << r.err;
        r = unlimited({kBatch, "--yes", "--to", "FTS", "--out", at("library"), at(source)});
        ASSERT_EQ(r.status, 0) << source << ": " << r.out << r.err;
        const std::string name = std::filesystem::path(source).stem().string() + ".fts";
        const std::string bands = tram::test::read_file(at("bands/" + name));
        EXPECT_EQ(bands.size() % 2880, 0u) << name;
        EXPECT_TRUE(bands == tram::test::read_file(at("library/" + name))) << name;
        r = run_program({"fitsverify", "-q", at("bands/" + name)});
        EXPECT_NE(r.out.find("verification OK"), std::string::npos) << r.out << r.err;
    }
    EXPECT_NE(tram::test::read_file(at("bands/grey.fts")).find("NAXIS   =                    2"), std::string::npos);
}

// MIFF by bands holds the same samples as the library route's file (grey, alpha and 16 bits
// kept), as GraphicsMagick and the library read them.
TEST_F(BandTargets, MiffHoldsWhatTheLibraryRouteWrites) {
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:", "-depth", "8", "-define", "png:color-type=0",
                         at("grey.png")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", "-size", "300x180", "gradient:red-navy", "-alpha", "set", "-channel", "A", "-fx",
                         "i<40?0.5:1", "-depth", "16", "PNG64:" + at("wide.png")})
                  .status,
              0);
    for (const char* source : {"camera.jpg", "grey.png", "wide.png"}) {
        ProgramRun r = run_program({kBatch, "--yes", "--to", "MIF", "--out", at("bands"), at(source)}, 300);
        ASSERT_EQ(r.status, 0) << source << ": " << r.out << r.err;
        r = unlimited({kBatch, "--yes", "--to", "MIF", "--out", at("library"), at(source)});
        ASSERT_EQ(r.status, 0) << source << ": " << r.out << r.err;
        const std::string name = std::filesystem::path(source).stem().string() + ".mif";
        EXPECT_EQ(unlimited({"compare", "-metric", "AE", at("bands/" + name), at("library/" + name), "null:"}).err, "0")
            << name;
        EXPECT_EQ(unlimited({"gm", "identify", "-format", "%m %wx%h %q", at("bands/" + name)}).out,
                  unlimited({"gm", "identify", "-format", "%m %wx%h %q", at("library/" + name)}).out)
            << name;
    }
    EXPECT_EQ(identify("bands/wide.mif", "%z %[channels]"), "16 srgba");
    EXPECT_EQ(identify("bands/grey.mif", "%[channels]"), "gray");
}

}  // namespace
