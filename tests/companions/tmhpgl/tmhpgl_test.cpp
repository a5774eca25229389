// Tmhpgl: HPGL drawings written in the test become PBM pictures of the size the resolution
// gives (the plot's true size); odd calls and a hanging hp2xx write nothing.
#include <gtest/gtest.h>

#include <chrono>

#include "legacy_tools.h"
#include "tests/support/written.h"
#include "tmhpgl/tmhpgl.h"

namespace {

using namespace legacytest;
using tram::test::written;

// Plotter units: 1016 to the inch.
const char* kInchSquare = "IN;SP1;PU0,0;PD1016,0,1016,1016,0,1016,0,0;PU;SP0;";
const char* kTwoByOne = "IN;SP1;PU0,0;PD2032,0,2032,1016,0,1016,0,0;PU;SP0;";

class Tmhpgl : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("hp2xx", "identify");
        dir_ = fresh_dir("tmhpgl");
        tmhpgl::set_time_limit(0);
    }
    tram::WriteResult draw(const std::string& plot, int dpi, int rotation, const std::string& out) {
        write_bytes(dir_ / "plot.hgl", plot);
        return tmhpgl::plot_to_pbm({(dir_ / "plot.hgl").string(), out, dpi, rotation});
    }
    // Width and height as identify reads them.
    std::pair<int, int> size_of(const std::string& pbm) {
        int w = 0, h = 0;
        std::string s = identify(pbm);
        EXPECT_EQ(s.rfind("PBM ", 0), 0u) << s;
        std::sscanf(s.c_str(), "PBM %dx%d", &w, &h);
        return {w, h};
    }
    fs::path dir_;
};

TEST_F(Tmhpgl, AnInchIsAsManyPixelsAsTheResolution) {
    for (int dpi : {75, 100, 150, 300}) {
        SCOPED_TRACE(dpi);
        const std::string out = (dir_ / ("inch" + std::to_string(dpi) + ".pbm")).string();
        ASSERT_TRUE(written(draw(kInchSquare, dpi, 0, out)));
        auto [w, h] = size_of(out);
        // The pen's width adds a few pixels around the drawing.
        for (int side : {w, h}) {
            EXPECT_GE(side, dpi);
            EXPECT_LE(side, dpi + dpi / 12 + 4);
        }
    }
}

TEST_F(Tmhpgl, RotationTurnsThePlot) {
    const std::string flat = (dir_ / "flat.pbm").string(), turned = (dir_ / "turned.pbm").string();
    ASSERT_TRUE(written(draw(kTwoByOne, 100, 0, flat)));
    ASSERT_TRUE(written(draw(kTwoByOne, 100, 90, turned)));
    auto [w, h] = size_of(flat);
    auto [tw, th] = size_of(turned);
    EXPECT_NEAR(w, 2 * h, 10);
    EXPECT_NEAR(tw, h, 6);
    EXPECT_NEAR(th, w, 6);
}

TEST_F(Tmhpgl, ResolutionZeroDrawsAt300) {
    const std::string out = (dir_ / "zero.pbm").string();
    ASSERT_TRUE(written(draw(kInchSquare, 0, 0, out)));
    EXPECT_NEAR(size_of(out).first, 300, 10);
}

TEST_F(Tmhpgl, OddCallsWriteNothing) {
    const std::string out = (dir_ / "odd.pbm").string();
    for (const auto& [dpi, rotation] : {std::pair{-1, 0}, {2401, 0}, {300, 361}, {300, -1000000}}) {
        const tram::WriteResult r = draw(kInchSquare, dpi, rotation, out);
        EXPECT_FALSE(r.ok) << dpi << " " << rotation;
        EXPECT_NE(r.error.find("is not valid"), std::string::npos) << r.error;
    }
    EXPECT_FALSE(tmhpgl::plot_to_pbm({"", out, 300, 0}).ok);
    EXPECT_FALSE(fs::exists(out));
    // A file that is no plot at all.
    const tram::WriteResult empty = draw("", 300, 0, out);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, "hp2xx drew nothing from " + (dir_ / "plot.hgl").string());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Tmhpgl, AHangingHp2xxIsStopped) {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    write_bytes(bin / "hp2xx", "#!/bin/sh\nsleep 30\n");
    fs::permissions(bin / "hp2xx", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    tmhpgl::set_time_limit(500);
    const std::string out = (dir_ / "hang.pbm").string();
    const auto start = std::chrono::steady_clock::now();
    const tram::WriteResult r = draw(kInchSquare, 300, 0, out);
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(r.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(r.error.find("did not finish in time"), std::string::npos) << r.error;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
