// Tmrle: a picture made in the test to Utah RLE (read back by netpbm and ImageMagick) and on
// to Wavefront RLA (read back by GraphicsMagick: ImageMagick 6.9's RLA reader rejects
// every picture of more than one row); bad input writes nothing.
#include <gtest/gtest.h>

#include "legacy_tools.h"
#include "tests/support/written.h"
#include "tmrle/tmrle.h"

namespace {

using namespace legacytest;
using tram::test::written;

class Tmrle : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("pnmtorle", "rletopnm", "convert");
        dir_ = fresh_dir("tmrle");
    }
    std::string at(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

Pattern picture() {
    // Every byte value in runs and in literal stretches.
    return [](int x, int y) {
        if (y < 10) return Rgb{uint8_t(x * 2), uint8_t(y * 20), uint8_t(255 - x)};
        return blocks({kBlack, kWhite, kRed, kBlue})(x, y);
    };
}

// The same picture as a P6 of 16-bit samples (each byte value v as v * 257).
void write_ppm16(const fs::path& p, int w, int h, const Pattern& f) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = f(x, y);
            for (uint8_t v : {c.r, c.g, c.b}) s += {char(v), char(v)};
        }
    write_bytes(p, s);
}

TEST_F(Tmrle, PpmToRleToRlaKeepsEveryPixel) {
    const bool gm = have("gm");
    // pnmtorle keeps only the low byte of a 16-bit sample: such pictures must come out whole too.
    for (bool sixteenBits : {false, true}) {
        SCOPED_TRACE(sixteenBits ? "16-bit samples" : "8-bit samples");
        if (sixteenBits)
            write_ppm16(at("in.ppm"), 130, 40, picture());
        else
            write_pnm(at("in.ppm"), 130, 40, '6', picture());
        ASSERT_TRUE(written(tmrle::netpbm_to_rle(at("in.ppm"), at("out.rle"))));
        EXPECT_EQ(identify(at("out.rle")), "RLE 130x40");
        ToolRun back = tool({"rletopnm"}, at("out.rle"));
        ASSERT_EQ(back.status, 0);
        write_bytes(at("back.ppm"), back.out);
        EXPECT_TRUE(rgb_of(at("back.ppm")) == expected_rgb(130, 40, picture()));

        ASSERT_TRUE(written(tmrle::rle_to_rla(at("out.rle"), at("out.rla"))));
        if (!gm) continue;
        EXPECT_EQ(tool({"gm", "identify", "-format", "%m %wx%h", at("out.rla")}).out, "RLA 130x40\n");
        EXPECT_TRUE(rgb_of(at("out.rla"), true) == expected_rgb(130, 40, picture())) << "RLA pixels differ";
    }
    if (!gm) GTEST_SKIP() << "gm is not installed (tools/setup.sh): the RLA file is not checked";
}

TEST_F(Tmrle, BadInputWritesNothing) {
    write_bytes(at("bad.ppm"), "P6\n10 10\n255\nshort");
    EXPECT_FALSE(tmrle::netpbm_to_rle(at("bad.ppm"), at("x.rle")).ok);
    EXPECT_FALSE(fs::exists(at("x.rle")));
    write_bytes(at("bad.rle"), "not a Utah RLE file");
    const tram::WriteResult rla = tmrle::rle_to_rla(at("bad.rle"), at("x.rla"));
    EXPECT_FALSE(rla.ok);
    EXPECT_NE(rla.error.find("rletopnm"), std::string::npos) << rla.error;
    EXPECT_FALSE(fs::exists(at("x.rla")));
    EXPECT_FALSE(tmrle::netpbm_to_rle(at("bad.ppm"), "").ok);
}

}  // namespace
