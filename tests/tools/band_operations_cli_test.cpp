// tramorine-batch on pictures the imaging library may not hold, with operations: a first
// resize to a box or crop makes the picture small while it is decoded by bands, and the
// rest goes the library's way. The library's width and height limits are lowered for the
// run so that a small fixture takes that path; results are compared with the library's own
// resize of the same picture made without limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class BandOperations : public tram::test::TempFolder {
protected:
    BandOperations() : TempFolder("band-ops") {}
    void SetUp() override {
        TempFolder::SetUp();
        ::setenv("XDG_CONFIG_HOME", at("config").c_str(), 1);
        // Stored 900 wide, standing 540 x 900 by its EXIF orientation.
        ProgramRun r =
            run_program({"convert", "-size", "900x540", "-seed", "3", "plasma:", "-quality", "95", at("camera.jpg")});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(tram::test::have_program("exiftool")) << "exiftool (libimage-exiftool-perl) is missing";
        r = run_program({"exiftool", "-q", "-q", "-overwrite_original", "-Artist=Band Tester", "-Orientation=6", "-n",
                         at("camera.jpg")});
        ASSERT_EQ(r.status, 0) << r.err;
        ::setenv("MAGICK_WIDTH_LIMIT", "500", 1);
        ::setenv("MAGICK_HEIGHT_LIMIT", "500", 1);
    }
    void TearDown() override {
        ::unsetenv("MAGICK_WIDTH_LIMIT");
        ::unsetenv("MAGICK_HEIGHT_LIMIT");
        TempFolder::TearDown();
    }
    ProgramRun batch(const std::string& to, const std::string& source, std::vector<std::string> more) {
        std::vector<std::string> argv{kBatch, "--yes", "--to", to, "--out", at("out"), "--report", at("report.json")};
        argv.insert(argv.end(), more.begin(), more.end());
        argv.push_back(at(source));
        return run_program(argv, 300);
    }
    // A tool of the imaging library, without this run's lowered limits.
    ProgramRun unlimited(std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"env", "-u", "MAGICK_WIDTH_LIMIT", "-u", "MAGICK_HEIGHT_LIMIT"});
        return run_program(argv);
    }
    std::string identify(const std::string& name, const std::string& format) {
        return unlimited({"identify", "-format", format, at(name)}).out;
    }
    // PSNR in dB of a against b ("inf" for the same pixels: a large figure).
    double psnr(const std::string& a, const std::string& b) {
        const ProgramRun r = unlimited({"compare", "-metric", "PSNR", at(a), at(b), "null:"});
        if (r.err.rfind("inf", 0) == 0) return 1000;
        return std::atof(r.err.c_str());
    }
};

TEST_F(BandOperations, AResizeOrCropAsFirstStepGoesToEveryKindOfTarget) {
    // The library's own, from the whole picture.
    ASSERT_EQ(unlimited({"convert", at("camera.jpg"), "-auto-orient", "-resize", "120x120", at("resized.png")}).status,
              0);
    ASSERT_EQ(
        unlimited({"convert", at("camera.jpg"), "-auto-orient", "-crop", "300x400+50+60", "+repage", at("cropped.png")})
            .status,
        0);
    const struct {
        const char* to;
        const char* file;
        std::vector<std::string> steps;
        const char* size;
        const char* reference;
        double leastPsnr;  // the box average before the library's Lanczos, and a lossy target's loss
    } cases[] = {
        {"JPG", "out/camera.jpg", {"--resize", "120x120"}, "72x120", "resized.png", 30},
        {"PNG", "out/camera.png", {"--resize", "120x120"}, "72x120", "resized.png", 40},
        {"WEBP", "out/camera.webp", {"--resize", "120x120"}, "72x120", "resized.png", 30},
        // A crop of the upright picture: the stored box lies elsewhere, the pixels are the same.
        {"PNG", "out/camera.png", {"--crop", "300x400+50+60"}, "300x400", "cropped.png", 100},
        {"PNG", "out/camera.png", {"--crop", "300x400+50+60", "--resize", "60x60"}, "45x60", "", 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(at("out"));
        const ProgramRun r = batch(c.to, "camera.jpg", c.steps);
        ASSERT_EQ(r.status, 0) << c.to << " " << c.steps[0] << ": " << r.out << r.err;
        EXPECT_EQ(identify(c.file, "%wx%h"), c.size) << c.to << " " << c.steps[0];
        if (*c.reference) {
            const double db = psnr(c.file, c.reference);
            EXPECT_GE(db, c.leastPsnr) << c.to << " " << c.steps[0];
            std::printf("%s %s: %.1f dB against the library's own\n", c.to, c.steps[0].c_str(), db);
        }
    }
}

TEST_F(BandOperations, TheCamerasExifGoesWithTheResizedPicture) {
    const ProgramRun r = batch("JPG", "camera.jpg", {"--resize", "120x120"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const ProgramRun tags =
        run_program({"exiftool", "-s", "-s", "-s", "-n", "-Artist", "-Orientation", at("out/camera.jpg")});
    EXPECT_EQ(tags.out, "Band Tester\n1\n");
}

// Grey with alpha, 16 bits: averaged as RGBA, its transparency kept.
TEST_F(BandOperations, AGreyPngWithAlphaKeepsItsAlpha) {
    ASSERT_EQ(unlimited({"convert", "-size", "900x540", "gradient:", "-alpha", "set", "-channel", "A", "-evaluate",
                         "set", "50%", "+channel", "-depth", "16", at("grey.png")})
                  .status,
              0);
    ASSERT_EQ(identify("grey.png", "%[channels]"), "graya");
    const ProgramRun r = batch("PNG", "grey.png", {"--resize", "90x90"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(identify("out/grey.png", "%wx%h %A"), "90x54 True");
    const double alpha = std::atof(identify("out/grey.png", "%[fx:mean.a]").c_str());
    EXPECT_NEAR(alpha, 0.5, 0.02);
}

// A 16-bit TIFF stored turned by its orientation tag: cropped upright, at its depth.
TEST_F(BandOperations, ADeepTiffKeepsItsDepthAndTurns) {
    ASSERT_EQ(unlimited({"convert", "-size", "900x540", "-seed", "5", "plasma:", "-depth", "16", "-orient", "RightTop",
                         at("deep.tif")})
                  .status,
              0);
    ASSERT_EQ(unlimited({"convert", at("deep.tif"), "-auto-orient", "-crop", "300x400+50+60", "+repage",
                         at("deep-cropped.png")})
                  .status,
              0);
    const ProgramRun r = batch("PNG", "deep.tif", {"--crop", "300x400+50+60"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(identify("out/deep.png", "%wx%h %z"), "300x400 16");
    EXPECT_GE(psnr("out/deep.png", "deep-cropped.png"), 100);
}

// Steps that need the whole picture say so, naming its size and what works instead.
TEST_F(BandOperations, AChainThatNeedsTheWholePictureSaysWhatWorks) {
    for (const std::vector<std::string>& steps :
         {std::vector<std::string>{"--rotate", "90"}, {"--resize", "50%"}, {"--resize", "400x400"}}) {
        const ProgramRun r = batch("PNG", "camera.jpg", steps);
        EXPECT_NE(r.status, 0) << steps[0];
        const std::string text = r.out + r.err;
        EXPECT_NE(text.find("540x900 pixels"), std::string::npos) << text;
        EXPECT_NE(text.find("--resize 4000x4000"), std::string::npos) << text;
        EXPECT_FALSE(std::filesystem::exists(at("out/camera.png")));
    }
    const ProgramRun r = batch("PNG", "camera.jpg", {"--crop", "600x50+0+0"});
    EXPECT_NE((r.out + r.err).find("is not inside the picture (540x900)"), std::string::npos) << r.out << r.err;
}

}  // namespace
