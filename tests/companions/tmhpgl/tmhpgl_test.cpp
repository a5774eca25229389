// Tmhpgl: HPGL drawings written in the test become PBM pictures of the size the resolution
// gives (the plot's true size); odd calls and a hanging hp2xx write nothing.
#include <gtest/gtest.h>

#include <chrono>

#include "legacy_tools.h"
#include "tmhpgl/tmhpgl.h"

namespace {

using namespace legacytest;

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
    int draw(const std::string& plot, const std::string& dpi, const std::string& rotation, const std::string& out) {
        write_bytes(dir_ / "plot.hgl", plot);
        tram::ArgVector args{"Tramorine", (dir_ / "plot.hgl").string(), "-d", dpi, "-r", rotation, "-f", out, "-m", "pbm"};
        return tmhpgl::op1(args.count(), args.argv());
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
        ASSERT_EQ(draw(kInchSquare, std::to_string(dpi), "0", out), 0) << tmhpgl::last_error();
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
    ASSERT_EQ(draw(kTwoByOne, "100", "0", flat), 0) << tmhpgl::last_error();
    ASSERT_EQ(draw(kTwoByOne, "100", "90", turned), 0) << tmhpgl::last_error();
    auto [w, h] = size_of(flat);
    auto [tw, th] = size_of(turned);
    EXPECT_NEAR(w, 2 * h, 10);
    EXPECT_NEAR(tw, h, 6);
    EXPECT_NEAR(th, w, 6);
}

TEST_F(Tmhpgl, ResolutionZeroDrawsAt300) {
    const std::string out = (dir_ / "zero.pbm").string();
    ASSERT_EQ(draw(kInchSquare, "0", "0", out), 0) << tmhpgl::last_error();
    EXPECT_NEAR(size_of(out).first, 300, 10);
}

TEST_F(Tmhpgl, OddCallsWriteNothing) {
    const std::string out = (dir_ / "odd.pbm").string();
    EXPECT_NE(draw(kInchSquare, "abc", "0", out), 0);
    EXPECT_NE(draw(kInchSquare, "300", "1e9", out), 0);
    tram::ArgVector shortCall{"Tramorine", "plot.hgl", "-d", "300"};
    EXPECT_NE(tmhpgl::op1(shortCall.count(), shortCall.argv()), 0);
    tram::ArgVector wrongMode{"Tramorine", (dir_ / "plot.hgl").string(), "-d", "300", "-r", "0", "-f", out, "-m", "png"};
    EXPECT_NE(tmhpgl::op1(wrongMode.count(), wrongMode.argv()), 0);
    EXPECT_FALSE(fs::exists(out));
    // A file that is no plot at all.
    EXPECT_NE(draw("", "300", "0", out), 0);
    EXPECT_EQ(std::string(tmhpgl::last_error()), "hp2xx drew nothing from " + (dir_ / "plot.hgl").string());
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
    EXPECT_NE(draw(kInchSquare, "300", "0", out), 0);
    setenv("PATH", path.c_str(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(std::string(tmhpgl::last_error()).find("did not finish in time"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
