// tramorine-batch on pictures of 100 megapixels, beyond what the imaging library may hold
// under the system policy: a JPEG and a PNG of a camera's size (made by vips, which has no
// such limit) to TIFF together, to PNG with the first settings (Adam7), to PPM, GIF and
// TGA, each checked by readers of their own for size, and by vips for the pixels.
// About a minute and a half:
// ctest label "big" (`ctest -LE big` leaves it out of a quick run).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";
constexpr const char* kSize = "12500x8000";

class BigPictures : public tram::test::TempFolder {
protected:
    BigPictures() : TempFolder("big") {}
    void SetUp() override {
        TempFolder::SetUp();
        ASSERT_TRUE(tram::test::have_program("vips")) << "vips (libvips-tools) is missing";
        ::setenv("XDG_CONFIG_HOME", at("config").c_str(), 1);
        // A photo's smooth colours, scaled up tenfold: 12500 x 8000.
        ProgramRun r = run_program({"convert", "-size", "1250x800", "-seed", "3", "plasma:", at("seed.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        r = run_program({"vips", "resize", at("seed.png"), at("camera.jpg") + "[Q=90]", "10"});
        ASSERT_EQ(r.status, 0) << r.err;
        r = run_program({"vips", "copy", at("camera.jpg"), at("scan.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        fs::remove(at("seed.png"));
    }
    ProgramRun batch(const std::string& to, std::vector<std::string> sources) {
        std::vector<std::string> argv{kBatch, "--yes", "--to", to, "--out", at("out")};
        argv.insert(argv.end(), sources.begin(), sources.end());
        return run_program(argv, 600);
    }
    // The mean of all samples, as vips reads the file.
    double mean(const std::string& path) {
        ProgramRun r = run_program({"vips", "avg", path}, 300);
        return r.status == 0 ? std::atof(r.out.c_str()) : -1;
    }
};

TEST_F(BigPictures, HundredMegapixelsConvertThroughTheBatch) {
    const double source = mean(at("camera.jpg"));
    ASSERT_GT(source, 10);

    // Both at once: the batch's memory bound lets band conversions run side by side.
    ProgramRun r = batch("TIF", {at("camera.jpg"), at("scan.png")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"out/camera.tif", "out/scan.tif"}) {
        EXPECT_EQ(tram::test::identify(at(name), "%m %wx%h"), std::string("TIFF ") + kSize);
        EXPECT_NEAR(mean(at(name)), source, 0.5) << name;
    }
    ProgramRun info = run_program({"tiffinfo", at("out/camera.tif")});
    EXPECT_NE(info.out.find("Image Width: 12500 Image Length: 8000"), std::string::npos) << info.out;

    r = batch("PNG", {at("camera.jpg")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tram::test::identify(at("out/camera.png"), "%m %wx%h %[interlace]"),
              std::string("PNG ") + kSize + " PNG");
    EXPECT_NEAR(mean(at("out/camera.png")), source, 0.5);

    r = batch("PPM", {at("scan.png")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ProgramRun pnm = run_program({"pnmfile", at("out/scan.ppm")});
    EXPECT_NE(pnm.out.find("12500 by 8000"), std::string::npos) << pnm.out << pnm.err;
    EXPECT_NEAR(mean(at("out/scan.ppm")), source, 0.5);

    // A palette target reads the picture twice; a classic one has no library of its own.
    r = batch("GIF", {at("camera.jpg")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NEAR(mean(at("out/camera.gif")), source, 1.0);
    r = batch("TGA", {at("scan.png")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ProgramRun tga = run_program({"file", "-b", at("out/scan.tga")});
    EXPECT_NE(tga.out.find("12500 x 8000"), std::string::npos) << tga.out;
}

}  // namespace
