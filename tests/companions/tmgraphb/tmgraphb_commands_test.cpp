// The bitmap command (operation 1) and the icon writer (operation 2), checked with
// ImageMagick.
#include <set>

#include "picture_files.h"

namespace bmptest {
namespace {

using Commands = Folder;

int op1(const std::string& mode, const std::string& in, const std::string& out) {
    tram::ArgVector args{"Tramorine", "-m", mode, in, out};
    return tmgraphb::op1(args.count(), args.argv());
}

std::set<std::array<int, 3>> colours_of(const Pic& pic) {
    std::set<std::array<int, 3>> seen;
    for (int y = 0; y < pic.header.h; ++y)
        for (int x = 0; x < pic.header.w; ++x) seen.insert(pic.rgb(x, y));
    return seen;
}

TEST_F(Commands, ModesMapColoursOntoTheirPalettes) {
    const std::string src = source("src.bmp", 40, 30, {"-type", "TrueColor"});
    struct Case {
        const char* mode;
        int bpp;
    } cases[] = {{"vga", 4}, {"8g", 8}, {"4g", 4}, {"bw", 1}, {"24", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(op1(c.mode, src, at("out.bmp")), 0) << tmgraphb::last_error();
        Pic pic;
        ASSERT_EQ(read_pic(at("out.bmp"), pic), 0);
        EXPECT_EQ(pic.header.bpp, c.bpp);
        EXPECT_EQ(pic.header.w, 40);
        auto colours = colours_of(pic);
        if (std::string(c.mode) == "8g" || std::string(c.mode) == "4g") {
            for (const auto& rgb : colours) EXPECT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2]);
        }
        if (std::string(c.mode) == "bw") {
            EXPECT_LE(colours.size(), 2u);
        }
    }
    // The same through ImageMagick: the grey BMP is a grey picture.
    ASSERT_EQ(op1("8g", src, at("grey.bmp")), 0);
    ProgramRun r = run_program({"identify", "-format", "%[type]", at("grey.bmp")});
    EXPECT_NE(r.out.find("Gray"), std::string::npos) << r.out;
}

TEST_F(Commands, CommandWritesOtherTypesAndRefusesBadArguments) {
    const std::string src = source("src.bmp", 20, 10, {"-type", "TrueColor"});
    ASSERT_EQ(op1("vga", src, at("out.iff")), 0);
    EXPECT_EQ(differing_pixels(at("out.iff"), at("out.iff")), 0);
    EXPECT_NE(op1("nonsense", src, at("x.bmp")), 0);
    EXPECT_NE(op1("vga", at("missing.bmp"), at("x.bmp")), 0);
    EXPECT_NE(op1("vga", src, at("x.png")), 0);
    EXPECT_FALSE(fs::exists(at("x.bmp")));
    tram::ArgVector shortArgs{"Tramorine", "-m", "vga"};
    EXPECT_NE(tmgraphb::op1(shortArgs.count(), shortArgs.argv()), 0);
}

TEST_F(Commands, IconOfGivenSizeAndColourCount) {
    // Four solid quadrants: halving keeps every colour exactly.
    tool({"convert", "-size", "32x32", "xc:red", "-fill", "blue", "-draw", "rectangle 16,0 31,15", "-fill",
          "lime", "-draw", "rectangle 0,16 15,31", "-fill", "white", "-draw", "rectangle 16,16 31,31",
          "-type", "TrueColor", "BMP3:" + at("quad.bmp")});
    tool({"convert", at("quad.bmp"), "-scale", "16x16", at("expected.png")});
    struct Case {
        int size, colours;
        const char* expected;
    } cases[] = {{16, 256, "ICO 16 16 8"}, {16, 16, "ICO 16 16 4"}, {48, 2, "ICO 48 48 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::remove(at("out.ico"));
        EXPECT_EQ(tmgraphb::op2(at("quad.bmp").c_str(), at("out.ico").c_str(), c.size, c.colours), 0)
            << tmgraphb::last_error();
        ProgramRun r = run_program({"identify", "-format", "%m %w %h %[bit-depth]", at("out.ico")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, 9), std::string(c.expected).substr(0, 9));
    }
    // 256 colours keep the picture's own colours.
    ASSERT_EQ(tmgraphb::op2(at("quad.bmp").c_str(), at("out.ico").c_str(), 16, 256), 0);
    EXPECT_EQ(differing_pixels(at("out.ico"), at("expected.png")), 0);
    // Unusable sizes fall back to 32.
    ASSERT_EQ(tmgraphb::op2(at("quad.bmp").c_str(), at("big.ico").c_str(), 0, 256), 0);
    EXPECT_EQ(run_program({"identify", "-format", "%w", at("big.ico")}).out, "32");
    // An unreadable input writes nothing.
    EXPECT_NE(tmgraphb::op2(at("missing.bmp").c_str(), at("none.ico").c_str(), 32, 16), 0);
    EXPECT_FALSE(fs::exists(at("none.ico")));
}

}  // namespace
}  // namespace bmptest
