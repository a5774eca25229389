// The picture operations end to end through tramorine-batch: each operation on sources of
// several readers (JPEG with and without an orientation tag, PNG with alpha, a CMYK JPEG
// with its profile, a MacPaint picture through the legacy reader), the written file read
// back by identify and exiftool: size, pixels at known points, colour space, metadata.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

struct Rgb {
    int r = -1, g = -1, b = -1;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) < 48 && std::abs(a.g - b.g) < 48 && std::abs(a.b - b.b) < 48;
}

class PictureOperations : public TempFolder {
protected:
    PictureOperations() : TempFolder("operations") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }

    void make(const std::vector<std::string>& argv) {
        ProgramRun r = run_program(argv);
        ASSERT_EQ(r.status, 0) << argv.front() << ": " << r.err;
    }
    // 640x480: red top left, green top right, blue bottom left, white bottom right.
    std::string quad(const std::string& name) {
        make({"convert",  "-size",   "320x240", "xc:red",  "-size",    "320x240", "xc:lime",
              "+append",  "(",       "-size",   "320x240", "xc:blue",  "-size",   "320x240",
              "xc:white", "+append", ")",       "-append", "-quality", "95",      in(name)});
        return in(name);
    }
    std::string tagged(const std::string& name, const std::vector<std::string>& tags) {
        const std::string path = quad(name);
        std::vector<std::string> argv = {"exiftool", "-q", "-overwrite_original"};
        argv.insert(argv.end(), tags.begin(), tags.end());
        argv.push_back(path);
        make(argv);
        return path;
    }
    ProgramRun convert(const std::string& to, const std::string& source, const std::vector<std::string>& actions,
                       const std::vector<std::string>& more = {}) {
        std::vector<std::string> argv = {kBatch, "--to", to, "-o", (root / "out").string(), "--on-exists", "overwrite"};
        argv.insert(argv.end(), actions.begin(), actions.end());
        argv.insert(argv.end(), more.begin(), more.end());
        argv.push_back(source);
        return run_program(argv);
    }
    Rgb pixel(const std::string& path, int x, int y) {
        const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
        ProgramRun r = run_program(
            {"convert", path, "-colorspace", "sRGB", "-format",
             "%[fx:int(255*" + p + ".r+.5)] %[fx:int(255*" + p + ".g+.5)] %[fx:int(255*" + p + ".b+.5)]", "info:"});
        Rgb c;
        std::istringstream(r.out) >> c.r >> c.g >> c.b;
        return c;
    }
    std::string tag(const std::string& path, const std::string& name) {
        return run_program({"exiftool", "-s", "-s", "-s", "-" + name, path}).out;
    }
};

struct Point {
    int x, y;
    Rgb colour;
};
struct GeometryCase {
    const char* what;
    std::vector<std::string> actions;
    const char* size;  // identify's %wx%h
    std::vector<Point> points;
};

// Each operation on the plain JPEG, pixels named by where the quadrants must have gone.
TEST_F(PictureOperations, GeometryOfEachOperation) {
    const std::string source = quad("quad.jpg");
    const GeometryCase cases[] = {
        {"fit", {"--resize", "320x320"}, "320x240", {{10, 10, kRed}, {310, 230, kWhite}}},
        {"only shrink, larger box", {"--resize", "1000x1000>"}, "640x480", {}},
        {"exact", {"--resize", "320x320!"}, "320x320", {{10, 310, kBlue}}},
        {"percent", {"--resize", "50%"}, "320x240", {}},
        {"megapixels", {"--resize", "76800@"}, "320x240", {}},
        {"height only", {"--resize", "x120"}, "160x120", {}},
        {"short side", {"--resize", "240x240^"}, "320x240", {}},
        {"aspect, centre", {"--crop", "1:1"}, "480x480", {{10, 10, kRed}, {470, 10, kGreen}}},
        {"aspect at the west", {"--crop", "1:1", "--crop-at", "w"}, "480x480", {{470, 10, kGreen}, {300, 10, kRed}}},
        {"box", {"--crop", "100x50+400+300"}, "100x50", {{50, 25, kWhite}}},
        {"rotate 90", {"--rotate", "90"}, "480x640", {{10, 10, kBlue}, {470, 10, kRed}, {470, 630, kGreen}}},
        {"rotate 180", {"--rotate", "180"}, "640x480", {{10, 10, kWhite}}},
        {"flip", {"--flip"}, "640x480", {{10, 10, kBlue}}},
        {"flop", {"--flip", "--flip-axis", "horizontal"}, "640x480", {{10, 10, kGreen}}},
        {"pad", {"--pad", "800x600:black"}, "800x600", {{5, 5, kBlack}, {100, 100, kRed}, {700, 500, kWhite}}},
        {"in the order given", {"--rotate", "90", "--crop", "240x320+0+0"}, "240x320", {{10, 10, kBlue}}},
        {"the other order", {"--crop", "240x320+0+0", "--rotate", "90"}, "320x240", {{10, 10, kBlue}, {310, 10, kRed}}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun r = convert("PNG", source, c.actions);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(identify(out("quad.png"), "%wx%h"), c.size);
        for (const Point& p : c.points)
            EXPECT_PRED2(near, pixel(out("quad.png"), p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

// The camera's orientation is applied before the operations: a crop's box and a resize's
// box are the upright picture's; a picture kept as stored is cut as stored.
TEST_F(PictureOperations, OrientationComesFirst) {
    const std::string source = tagged("turned.jpg", {"-Orientation#=6"});
    ASSERT_EQ(convert("JPG", source, {"--crop", "100x100+0+0"}).status, 0);
    EXPECT_EQ(identify(out("turned.jpg"), "%wx%h"), "100x100");
    EXPECT_PRED2(near, pixel(out("turned.jpg"), 50, 50), kBlue);
    const std::string orientation = tag(out("turned.jpg"), "Orientation#");
    EXPECT_TRUE(orientation.empty() || orientation == "1\n") << orientation;
    ASSERT_EQ(convert("JPG", source, {"--resize", "240x240!", "--crop", "240x120+0+0"}).status, 0);
    EXPECT_EQ(identify(out("turned.jpg"), "%wx%h"), "240x120");
    ASSERT_EQ(convert("JPG", source, {"--resize", "200x200"}).status, 0);
    EXPECT_EQ(identify(out("turned.jpg"), "%wx%h"), "150x200");
    // A target format of a fixed size gets that size, the picture upright within it.
    ASSERT_EQ(convert("BMP", source, {}, {"--set", "BMP/width=40", "--set", "BMP/height=20"}).status, 0);
    EXPECT_EQ(identify(out("turned.bmp"), "%wx%h"), "40x20");
}

// What each metadata rule keeps, read back with exiftool from JPEG and PNG targets.
TEST_F(PictureOperations, MetadataRules) {
    const std::string source =
        tagged("camera.jpg", {"-GPSLatitude=48.85", "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E",
                              "-Copyright=Ann Example 2027", "-Artist=Ann Example", "-Make=Camera",
                              "-XMP-dc:Rights=Ann", "-XMP-exif:GPSLatitude=48.85", "-Comment=private"});
    struct Rule {
        const char* value;
        std::vector<const char*> kept, gone;
    };
    const Rule rules[] = {
        {"location", {"Copyright", "Artist", "Make", "XMP-dc:Rights"}, {"GPSLatitude", "XMP-exif:GPSLatitude"}},
        {"keep-copyright",
         {"Copyright", "Artist", "XMP-dc:Rights"},
         {"GPSLatitude", "Make", "Comment", "XMP-exif:GPSLatitude"}},
        {"all", {}, {"GPSLatitude", "Copyright", "Make", "Comment", "XMP-dc:Rights"}},
    };
    for (const auto& [target, ext] : {std::pair{"JPG", "jpg"}, {"PNG", "png"}, {"TIF", "tif"}}) {
        const std::string written = out(std::string("camera.") + ext);
        // Without the operation everything is carried over (the rules below must do the work).
        ASSERT_EQ(convert(target, source, {}).status, 0);
        ASSERT_NE(tag(written, "GPSLatitude"), "") << target;
        for (const Rule& rule : rules) {
            SCOPED_TRACE(std::string(target) + " " + rule.value);
            ProgramRun r = convert(target, source, {"--strip-metadata", rule.value});
            ASSERT_EQ(r.status, 0) << r.err;
            for (const char* t : rule.kept) EXPECT_NE(tag(written, t), "") << t;
            for (const char* t : rule.gone) EXPECT_EQ(tag(written, t), "") << t;
        }
    }
}

// Colour: a CMYK JPEG with its profile becomes sRGB without one; grey is grey; a text
// watermark marks its corner only; a transparent PNG padded keeps its transparency.
TEST_F(PictureOperations, ColourAndWatermark) {
    const std::string cmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const std::string srgbProfile = "/usr/share/color/icc/ghostscript/srgb.icc";
    if (!fs::exists(cmykProfile) || !fs::exists(srgbProfile)) GTEST_SKIP() << "Ghostscript's ICC profiles are missing";
    make({"convert", "-size", "64x64", "xc:red", "-profile", srgbProfile, "-profile", cmykProfile, in("print.jpg")});
    ASSERT_EQ(identify(in("print.jpg"), "%[colorspace]"), "CMYK");
    ASSERT_EQ(convert("JPG", in("print.jpg"), {"--srgb"}).status, 0);
    EXPECT_EQ(identify(out("print.jpg"), "%[colorspace]"), "sRGB");
    EXPECT_EQ(run_program({"identify", "-format", "%[profiles]", out("print.jpg")}).out.find("icc"), std::string::npos);
    const Rgb red = pixel(out("print.jpg"), 32, 32);
    EXPECT_GT(red.r, 180) << red;
    EXPECT_LT(red.g + red.b, 140) << red;

    const std::string source = quad("quad.jpg");
    ASSERT_EQ(convert("PNG", source, {"--grey"}).status, 0);
    EXPECT_EQ(identify(out("quad.png"), "%[colorspace]"), "Gray");

    ASSERT_EQ(convert("PNG", source,
                      {"--watermark", "Tramorine", "--watermark-at", "se", "--watermark-opacity", "100",
                       "--watermark-scale", "40"})
                  .status,
              0);
    EXPECT_PRED2(near, pixel(out("quad.png"), 20, 20), kRed);
    bool marked = false;
    for (int x = 400; x < 624 && !marked; x += 4)
        for (int y = 430; y < 464 && !marked; y += 2) marked = !near(pixel(out("quad.png"), x, y), kWhite);
    EXPECT_TRUE(marked) << "no mark in the south-east corner";

    make({"convert", "-size", "40x40", "xc:none", "-fill", "red", "-draw", "rectangle 10,10 29,29", in("clear.png")});
    ASSERT_EQ(convert("PNG", in("clear.png"),
                      {"--pad", "80x80:none", "--watermark", in("quad.jpg"), "--watermark-at", "nw",
                       "--watermark-margin", "0", "--watermark-scale", "25"})
                  .status,
              0);
    EXPECT_EQ(identify(out("clear.png"), "%wx%h %A"), "80x80 True");
    EXPECT_EQ(identify(out("clear.png"), "%[fx:p{70,70}.a]"), "0");
    EXPECT_PRED2(near, pixel(out("clear.png"), 40, 40), kRed);
    EXPECT_PRED2(near, pixel(out("clear.png"), 2, 2), kRed) << "the picture mark's own top-left quadrant";
}

// A border of one colour goes, within the fuzz; a picture of one colour stays whole.
TEST_F(PictureOperations, TrimCutsABorderOfOneColour) {
    make({"convert", "-size", "100x80", "xc:red", "-bordercolor", "white", "-border", "20", in("framed.png")});
    make({"convert", "-size", "100x80", "xc:#f4f4f4", "-bordercolor", "white", "-border", "20", in("faint.png")});
    make({"convert", "-size", "50x40", "xc:white", in("blank.png")});
    struct Case {
        const char* source;
        std::vector<std::string> actions;
        const char* size;
    };
    const Case cases[] = {
        {"framed.png", {"--trim"}, "100x80"},
        {"faint.png", {"--trim"}, "100x80"},
        {"faint.png", {"--trim", "--trim-fuzz", "10"}, "140x120"},
        {"blank.png", {"--trim"}, "50x40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.actions.back());
        ASSERT_EQ(convert("BMP", in(c.source), c.actions).status, 0);
        EXPECT_EQ(identify(out(fs::path(c.source).stem().string() + ".bmp"), "%wx%h"), c.size);
    }
}

// The legacy readers' pictures go through the same chain.
TEST_F(PictureOperations, LegacyReaderSource) {
    if (!have_program("pbmtomacp")) GTEST_SKIP() << "netpbm's pbmtomacp is missing";
    make({"convert", "-size", "576x720", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 287,359", in("w.pbm")});
    ProgramRun pm = run_program({"pbmtomacp", in("w.pbm")});
    ASSERT_EQ(pm.status, 0) << pm.err;
    {
        std::ofstream f(in("paint.mac"), std::ios::binary);
        f << pm.out;
    }
    ProgramRun r = convert("PNG", in("paint.mac"), {"--resize", "50%", "--rotate", "90"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(identify(out("paint.png"), "%wx%h"), "360x288");
    EXPECT_PRED2(near, pixel(out("paint.png"), 350, 10), kBlack);
    EXPECT_PRED2(near, pixel(out("paint.png"), 10, 10), kWhite);
}

// A step that cannot be done leaves no target and says why, in the line and the report;
// the report lists what each step did.
TEST_F(PictureOperations, FailuresAndTheReport) {
    const std::string source = quad("quad.jpg");
    write_file(in("notes.png"), "not a picture");
    struct Failing {
        std::vector<std::string> actions;
        std::string said;
    };
    const Failing failing[] = {
        {{"--crop", "700x10+0+0"}, "not inside the picture"},
        {{"--pad", "100x100"}, "larger than 100x100"},
        {{"--watermark", in("notes.png")}, "the picture " + in("notes.png") + " cannot be read"},
    };
    for (const Failing& f : failing) {
        SCOPED_TRACE(f.said);
        ProgramRun r = convert("PNG", source, f.actions);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(f.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Tmgraph"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out("quad.png")));
        EXPECT_TRUE(fs::exists(source));
    }
    // Wrong values are refused before anything is converted.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--resize", "big"},
                                               {"--rotate", "45"},
                                               {"--crop", "1:0"},
                                               {"--pad", "10x10:nocolour"},
                                               {"--strip-metadata", "some"},
                                               {"--watermark-at", "se"},
                                               {"--watermark", "x", "--watermark-opacity", "101"},
                                               {"--watermark", in("missing.png")},
                                               {"--flip=yes"}}) {
        ProgramRun r = convert("PNG", source, bad);
        EXPECT_EQ(r.status, 2) << bad[0] << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(out("quad.png")));
    // A dry run names the chain and writes nothing.
    ProgramRun dry = convert("PNG", source, {"--resize", "320x320", "--grey"}, {"--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.err.find("would apply to every picture: resize 320x320, grey"), std::string::npos) << dry.err;
    EXPECT_FALSE(fs::exists(out("quad.png")));

    if (!have_program("jq")) GTEST_SKIP() << "jq is not installed";
    ProgramRun r = convert("PNG", source, {"--resize", "320x320", "--grey"}, {"--report", at("report.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    ProgramRun jq = run_program({"jq", "-j", ".sources[0].actions | join(\"|\")", at("report.json")});
    EXPECT_EQ(jq.out, "resize 320x320: 640x480 -> 320x240|grey");
}

}  // namespace
}  // namespace tram::test
