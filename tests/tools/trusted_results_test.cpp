// tramorine-batch results a user can check: every target listed as written is there and
// reads back; pictures come out upright; transparency is kept or blended onto white, never
// dropped to the colour under it; two colours are black and white. One table per property,
// read back with ImageMagick (identify, convert, compare) and exiftool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::identify;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

struct Rgba {
    int r = -1, g = -1, b = -1, a = -1;
};

class TrustedResults : public tram::test::TempFolder {
protected:
    TrustedResults() : TempFolder("trusted") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name = "") const {
        return name.empty() ? (root / "out").string() : (root / "out" / name).string();
    }
    std::string make(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), "convert");
        args.push_back(in(name));
        ProgramRun r = run_program(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return in(name);
    }
    // One source to one target type in a fresh target folder; the report's targets.
    ProgramRun batch(std::vector<std::string> args, std::vector<std::string>* targets = nullptr) {
        fs::remove_all(out());
        const std::string report = (root / "report.json").string();
        std::vector<std::string> all = {kBatch, "--out", out(), "--yes", "--report", report};
        all.insert(all.end(), args.begin(), args.end());
        ProgramRun r = run_program(all);
        if (targets) *targets = report_targets(report);
        return r;
    }
    // The paths of every "targets" list of the report.
    static std::vector<std::string> report_targets(const std::string& report) {
        std::vector<std::string> paths;
        std::ifstream file(report);
        std::stringstream text;
        text << file.rdbuf();
        const std::string s = text.str();
        for (size_t at = s.find("\"targets\""); at != std::string::npos; at = s.find("\"targets\"", at + 1)) {
            const size_t end = s.find(']', at);
            for (size_t q = s.find('"', s.find('[', at)); q < end; q = s.find('"', q + 1)) {
                const size_t close = s.find('"', q + 1);
                paths.push_back(s.substr(q + 1, close - q - 1));
                q = close;
            }
        }
        return paths;
    }
    // The pixel at x, y as 8-bit red, green, blue and alpha (255 without an alpha channel).
    static Rgba pixel(const std::string& file, int x, int y) {
        ProgramRun r = run_program({"convert", file + "[0]", "-alpha", "set", "-depth", "8", "-crop",
                                    "1x1+" + std::to_string(x) + "+" + std::to_string(y), "+repage", "rgba:-"});
        Rgba p;
        if (r.out.size() == 4) p = {uint8_t(r.out[0]), uint8_t(r.out[1]), uint8_t(r.out[2]), uint8_t(r.out[3])};
        return p;
    }
};

bool near(const Rgba& p, const Rgba& want, int tolerance) {
    auto close = [tolerance](int a, int b) { return b < 0 || std::abs(a - b) <= tolerance; };
    return close(p.r, want.r) && close(p.g, want.g) && close(p.b, want.b) && close(p.a, want.a);
}

std::string text(const Rgba& p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// Every target a run lists exists and reads back; a file that lists none is not written.
TEST_F(TrustedResults, WrittenMeansEveryTargetReadsBack) {
    for (const char* colour : {"red", "lime", "blue"})
        make(std::string(colour) + ".png", {"-size", "40x30", std::string("xc:") + colour});
    ProgramRun pdf = batch({"--to", "PDF", "--single", "p3", in("red.png"), in("lime.png"), in("blue.png")});
    ASSERT_EQ(pdf.status, 0) << pdf.out << pdf.err;
    fs::copy_file(out("p3.pdf"), in("p3.pdf"));
    struct Case {
        const char* to;
        std::vector<std::string> names;  // in the target folder
        const char* format;              // as identify names it
    } cases[] = {
        {"PPM", {"p30000.ppm", "p30001.ppm", "p30002.ppm"}, "PPM"},
        {"PNG", {"p30000.png", "p30001.png", "p30002.png"}, "PNG"},
        {"BMP", {"p30000.bmp", "p30001.bmp", "p30002.bmp"}, "BMP3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::vector<std::string> targets;
        ProgramRun r = batch({"--to", c.to, in("p3.pdf")}, &targets);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> expected;
        for (const auto& n : c.names) expected.push_back(out(n));
        EXPECT_EQ(targets, expected);
        for (const auto& t : targets) EXPECT_EQ(identify(t, "%m"), c.format) << t;
    }
}

// One target of several sources: a source that cannot be read is left out and the line
// says which, instead of "ok" for a target that lacks it; a GIF that plays once keeps its
// loop count out of the sources.
TEST_F(TrustedResults, SingleTargetNamesTheSourceItLeftOut) {
    make("a.png", {"-size", "40x30", "xc:red"});
    make("c.png", {"-size", "40x30", "xc:blue"});
    {
        std::ofstream bad(in("b.png"));
        bad << "not a picture";
    }
    struct Case {
        const char* to;
        const char* target;
    } cases[] = {{"GIF", "all.gif"}, {"TIF", "all.tif"}, {"PDF", "all.pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, "--single", "all", in("a.png"), in("b.png"), in("c.png")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("left out"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("b.png"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Tmgraph"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(": 1 ("), std::string::npos) << r.out;  // no "-loop" count read as a source
        const std::string target = out(c.target);
        if (std::string(c.to) == "PDF")
            EXPECT_NE(run_program({"pdfinfo", target}).out.find("Pages:           2"), std::string::npos);
        else
            EXPECT_EQ(identify(target, "%n\n").substr(0, 1), "2");
    }
    // Every source readable: no warning.
    ProgramRun clean = batch({"--to", "GIF", "--single", "all", in("a.png"), in("c.png")});
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out.find("warning"), std::string::npos) << clean.out;
}

// A camera picture tagged "turned right" (EXIF Orientation 6) comes out upright in every
// target; where the target keeps EXIF, the tag then says upright. Keeping pixels as
// stored is a Setting.
TEST_F(TrustedResults, PicturesComeOutUpright) {
    make("turned.jpg", {"-size", "40x20", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 9,9"});
    ASSERT_EQ(run_program({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", in("turned.jpg")}).status,
              0);
    const std::string upright = (root / "upright.ppm").string();
    ASSERT_EQ(run_program({"convert", in("turned.jpg"), "-auto-orient", upright}).status, 0);
    struct Case {
        const char* to;
        const char* target;
        bool exact;  // every pixel as the upright source's
        bool keepsExif;
    } cases[] = {
        {"BMP", "turned.bmp", true, false},
        {"PCX", "turned.pcx", true, false},
        {"TGA", "turned.tga", true, false},
        {"PPM", "turned.ppm", true, false},
        {"SGI", "turned.sgi", true, false},
        {"PCT", "turned.pct", true, false},
        {"TIF - TIFF Tagged Image File Format", "turned.tif", true, true},
        {"PNG", "turned.png", true, true},
        {"JPG", "turned.jpg", false, true},
        {"GIF", "turned.gif", false, false},
        {"IFF", "turned.iff", true, false},
        {"MIF", "turned.mif", true, false},
        {"XWD", "turned.xwd", true, false},
        {"PSD", "turned.psd", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, in("turned.jpg")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(identify(out(c.target) + "[0]", "%wx%h"), "20x40");
        // The red corner, top left as stored, is top right once turned.
        EXPECT_TRUE(near(pixel(out(c.target), 15, 2), {255, 0, 0, -1}, 40)) << text(pixel(out(c.target), 15, 2));
        if (c.exact) {
            ProgramRun ae = run_program({"compare", "-metric", "AE", out(c.target) + "[0]", upright, "null:"});
            // The count comes last; a delegate may say something before it.
            EXPECT_EQ(ae.err.substr(ae.err.find_last_of('\n') + 1), "0") << "pixels differ from the upright source";
        }
        if (c.keepsExif) {
            ProgramRun tag = run_program({"exiftool", "-s3", "-n", "-Orientation", out(c.target)});
            EXPECT_TRUE(tag.out.empty() || tag.out == "1\n") << tag.out;
        }
    }
    ProgramRun kept = batch({"--to", "BMP", "--set", "Tramorine/keepOrientation=1", in("turned.jpg")});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(identify(out("turned.bmp"), "%wx%h"), "40x20");
}

// Opaque red, fully transparent, half-transparent blue: kept where the format holds
// alpha, one transparent colour where it holds only that, else blended onto white.
TEST_F(TrustedResults, TransparencyIsKeptOrBlendedOntoWhite) {
    make("glass.png", {"-size", "30x10", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 9,9", "-fill",
                       "rgba(0,0,255,0.5)", "-draw", "rectangle 20,0 29,9"});
    enum Rule { Keep, OneColour, Blend };
    struct Case {
        const char* to;
        const char* target;
        Rule rule;
        int tolerance;
    } cases[] = {
        {"PNG", "glass.png", Keep, 2},   {"TIF - TIFF Tagged Image File Format", "glass.tif", Keep, 2},
        {"PTIFF", "glass.tif", Keep, 2}, {"BMP", "glass.bmp", Keep, 2},
        {"TGA", "glass.tga", Keep, 2},   {"SGI", "glass.sgi", Keep, 2},
        {"MIF", "glass.mif", Keep, 2},   {"GIF", "glass.gif", OneColour, 2},
        {"PPM", "glass.ppm", Blend, 2},  {"PCT", "glass.pct", Blend, 2},
        {"XWD", "glass.xwd", Blend, 2},  {"JPG", "glass.jpg", Blend, 12},
        {"IFF", "glass.iff", Blend, 2},  {"LBM", "glass.lbm", Blend, 2},
    };
    const Rgba red{255, 0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, in("glass.png")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const Rgba opaque = pixel(out(c.target), 5, 5), clear = pixel(out(c.target), 15, 5),
                   half = pixel(out(c.target), 25, 5);
        EXPECT_TRUE(near(opaque, red, c.tolerance)) << text(opaque);
        const Rgba clearWanted = c.rule == Blend ? Rgba{255, 255, 255, 255} : Rgba{-1, -1, -1, 0};
        EXPECT_TRUE(near(clear, clearWanted, c.tolerance)) << text(clear);
        const Rgba halfWanted = c.rule == Keep ? Rgba{0, 0, 255, 128} : Rgba{128, 128, 255, 255};
        EXPECT_TRUE(near(half, halfWanted, c.tolerance + 1)) << text(half);
    }
    // Icons and cursors keep the mask, at the icon's size.
    for (auto [to, target] : {std::pair{"ICO", "glass.ico"}, std::pair{"CUR", "glass.cur"}}) {
        SCOPED_TRACE(to);
        ProgramRun r = batch({"--to", to, "--set", "ICO/size=32", in("glass.png")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(identify(out(target), "%m %wx%h"), std::string(to) + " 32x32");
        EXPECT_TRUE(near(pixel(out(target), 5, 16), red, 2)) << text(pixel(out(target), 5, 16));
        EXPECT_EQ(pixel(out(target), 16, 16).a, 0);
    }
}

// "Black and white" is exactly black and white in every target that offers two colours.
TEST_F(TrustedResults, TwoColoursAreBlackAndWhite) {
    make("photo.png", {"-size", "60x40", "gradient:rgb(200,60,60)-rgb(110,160,140)"});
    struct Case {
        const char* to;
        const char* setting;
        const char* target;
    } cases[] = {
        {"TGA", "TARGA/nbcolors=2", "photo.tga"},
        {"GIF", "GIF/nbcolors=2", "photo.gif"},
        {"PNG", "PNG/nbcolors=2", "photo.png"},
        {"BMP", "BMP/nbcolors=2", "photo.bmp"},
        {"TIF - TIFF Tagged Image File Format", "TIFF/nbcolors=2", "photo.tif"},
        {"IFF", "IFF/nbcolors=2", "photo.iff"},
        {"LBM", "LBM/nbcolors=2", "photo.lbm"},
        {"ICO", "ICO/nbcolors=2", "photo.ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, "--set", c.setting, in("photo.png")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ProgramRun colours =
            run_program({"convert", out(c.target) + "[0]", "-alpha", "off", "-unique-colors", "-depth", "8", "rgb:-"});
        ASSERT_EQ(colours.status, 0) << colours.err;
        const std::string black(3, '\0'), white(3, '\xff');
        EXPECT_TRUE(colours.out == black + white || colours.out == white + black || colours.out == black)
            << colours.out.size() / 3 << " colours";
    }
}

// Without --to, a fresh installation converts pictures to PNG and sounds to WAV.
TEST_F(TrustedResults, FirstTargetsSuitEverydayUse) {
    make("photo.jpg", {"-size", "40x30", "gradient:red-blue"});
    ASSERT_EQ(
        run_program({"sox", "-n", "-r", "44100", "-c", "2", in("tone.aiff"), "synth", "0.2", "sine", "440"}).status, 0);
    ProgramRun picture = batch({in("photo.jpg")});
    ASSERT_EQ(picture.status, 0) << picture.out << picture.err;
    EXPECT_EQ(identify(out("photo.png"), "%m %wx%h"), "PNG 40x30");
    ProgramRun sound = batch({in("tone.aiff")});
    ASSERT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_EQ(tram::test::soxi("-r", out("tone.wav")), 44100);
    EXPECT_EQ(tram::test::soxi("-c", out("tone.wav")), 2);
}

// Exact both ways: 16-bit SGI sources (ours and netpbm's, grey and colour, run-length
// encoded) and Utah RLE targets and sources, read back by two readers each.
TEST_F(TrustedResults, SgiAndUtahRleAreExact) {
    make("grey16.png", {"-size", "37x23", "gradient:black-white", "-depth", "16", "-colorspace", "gray"});
    make("colour16.png", {"-size", "31x17", "gradient:red-blue", "-depth", "16"});
    make("grad.ppm", {"-size", "40x30", "gradient:red-blue", "-depth", "8"});
    auto same = [](const std::string& a, const std::string& b) {
        ProgramRun ae = run_program({"compare", "-metric", "AE", a, b, "null:"});
        return ae.err.substr(ae.err.find_last_of('\n') + 1);
    };
    // SGI written by us and by netpbm's pnmtosgi, read back as sources.
    for (const char* name : {"grey16", "colour16"}) {
        SCOPED_TRACE(name);
        ProgramRun sgi = batch({"--to", "SGI", in(std::string(name) + ".png")});
        ASSERT_EQ(sgi.status, 0) << sgi.err;
        fs::copy_file(out(std::string(name) + ".sgi"), in(std::string(name) + ".sgi"));
        ProgramRun netpbm = run_program({"sgitopnm", in(std::string(name) + ".sgi")});
        ASSERT_EQ(netpbm.status, 0) << netpbm.err;
        tram::test::write_file((root / "netpbm.pnm").string(), netpbm.out);
        EXPECT_EQ(same((root / "netpbm.pnm").string(), in(std::string(name) + ".png")), "0") << "written";
        ProgramRun back = batch({"--to", "PNG", in(std::string(name) + ".sgi")});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(same(out(std::string(name) + ".png"), in(std::string(name) + ".png")), "0") << "read";
    }
    ASSERT_EQ(run_program({"convert", in("grey16.png"), in("grey16.pgm")}).status, 0);
    ProgramRun theirs = run_program({"pnmtosgi", "-rle", in("grey16.pgm")});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    tram::test::write_file(in("theirs.sgi"), theirs.out);
    ASSERT_EQ(batch({"--to", "PNG", in("theirs.sgi")}).status, 0);
    EXPECT_EQ(same(out("theirs.png"), in("grey16.png")), "0") << "netpbm's SGI read";

    // A cut 16-bit SGI is refused with its reason; no target is left.
    const std::string whole = tram::test::read_file(in("grey16.sgi"));
    tram::test::write_file(in("cut.sgi"), whole.substr(0, whole.size() / 2));
    ProgramRun cut = batch({"--to", "PNG", in("cut.sgi")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("damaged or truncated"), std::string::npos) << cut.err;
    EXPECT_FALSE(fs::exists(out("cut.png")));

    // Utah RLE: ours read by netpbm and ImageMagick, netpbm's read by us.
    ProgramRun rle = batch({"--to", "RLE", in("grad.ppm")});
    ASSERT_EQ(rle.status, 0) << rle.err;
    ProgramRun urt = run_program({"rletopnm", out("grad.rle")});
    ASSERT_EQ(urt.status, 0) << urt.err;
    tram::test::write_file((root / "urt.ppm").string(), urt.out);
    EXPECT_EQ(same((root / "urt.ppm").string(), in("grad.ppm")), "0") << "rletopnm";
    EXPECT_EQ(same(out("grad.rle"), in("grad.ppm")), "0") << "ImageMagick";
    ProgramRun made = run_program({"pnmtorle", in("grad.ppm")});
    ASSERT_EQ(made.status, 0) << made.err;
    tram::test::write_file(in("urt.rle"), made.out);
    ASSERT_EQ(batch({"--to", "PNG", in("urt.rle")}).status, 0);
    EXPECT_EQ(same(out("urt.png"), in("grad.ppm")), "0") << "netpbm's RLE read";
}

}  // namespace
