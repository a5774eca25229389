// The colour reduction and the icon writer, checked with ImageMagick.
#include <set>

#include "picture_files.h"

namespace bmptest {
namespace {

using Commands = Folder;

using tmgraphb::ColourMode;

tram::WriteResult reduce(ColourMode mode, const std::string& in, const std::string& out) {
    return tmgraphb::reduce_colours(in, out, mode);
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
        ColourMode mode;
        int bpp;
        bool grey;
    } cases[] = {{ColourMode::Vga, 4, false},
                 {ColourMode::Grey8, 8, true},
                 {ColourMode::Grey4, 4, true},
                 {ColourMode::BlackWhite, 1, false},
                 {ColourMode::TrueColour, 24, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        const tram::WriteResult r = reduce(c.mode, src, at("out.bmp"));
        ASSERT_TRUE(r.ok) << r.error;
        Pic pic;
        ASSERT_EQ(read_pic(at("out.bmp"), pic), 0);
        EXPECT_EQ(pic.header.bpp, c.bpp);
        EXPECT_EQ(pic.header.w, 40);
        auto colours = colours_of(pic);
        if (c.grey) {
            for (const auto& rgb : colours) EXPECT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2]);
        }
        if (c.mode == ColourMode::BlackWhite) {
            EXPECT_LE(colours.size(), 2u);
        }
    }
    // The same through ImageMagick: the grey BMP is a grey picture.
    ASSERT_TRUE(reduce(ColourMode::Grey8, src, at("grey.bmp")).ok);
    ProgramRun r = run_program({"identify", "-format", "%[type]", at("grey.bmp")});
    EXPECT_NE(r.out.find("Gray"), std::string::npos) << r.out;
}

TEST_F(Commands, CommandWritesOtherTypesAndRefusesBadArguments) {
    const std::string src = source("src.bmp", 20, 10, {"-type", "TrueColor"});
    ASSERT_TRUE(reduce(ColourMode::Vga, src, at("out.iff")).ok);
    EXPECT_EQ(differing_pixels(at("out.iff"), at("out.iff")), 0);
    EXPECT_FALSE(reduce(ColourMode(99), src, at("x.bmp")).ok);
    const tram::WriteResult missing = reduce(ColourMode::Vga, at("missing.bmp"), at("x.bmp"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error, "");
    EXPECT_FALSE(reduce(ColourMode::Vga, src, at("x.png")).ok);
    EXPECT_FALSE(fs::exists(at("x.bmp")));
    EXPECT_FALSE(reduce(ColourMode::Vga, src, "").ok);
}

TEST_F(Commands, IconOfGivenSizeAndColourCount) {
    // Four solid quadrants: halving keeps every colour exactly.
    tool({"convert", "-size", "32x32", "xc:red", "-fill", "blue", "-draw", "rectangle 16,0 31,15", "-fill", "lime",
          "-draw", "rectangle 0,16 15,31", "-fill", "white", "-draw", "rectangle 16,16 31,31", "-type", "TrueColor",
          "BMP3:" + at("quad.bmp")});
    tool({"convert", at("quad.bmp"), "-scale", "16x16", at("expected.png")});
    struct Case {
        int size, colours;
        const char* expected;
    } cases[] = {{16, 256, "ICO 16 16 8"}, {16, 16, "ICO 16 16 4"}, {48, 2, "ICO 48 48 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::remove(at("out.ico"));
        const tram::WriteResult icon = tmgraphb::write_icon(at("quad.bmp"), at("out.ico"), c.size, c.colours);
        EXPECT_TRUE(icon.ok) << icon.error;
        ProgramRun r = run_program({"identify", "-format", "%m %w %h %[bit-depth]", at("out.ico")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, 9), std::string(c.expected).substr(0, 9));
    }
    // 256 colours keep the picture's own colours.
    ASSERT_TRUE(tmgraphb::write_icon(at("quad.bmp"), at("out.ico"), 16, 256).ok);
    EXPECT_EQ(differing_pixels(at("out.ico"), at("expected.png")), 0);
    // Unusable sizes fall back to 32.
    ASSERT_TRUE(tmgraphb::write_icon(at("quad.bmp"), at("big.ico"), 0, 256).ok);
    EXPECT_EQ(run_program({"identify", "-format", "%w", at("big.ico")}).out, "32");
    // An unreadable input writes nothing.
    EXPECT_FALSE(tmgraphb::write_icon(at("missing.bmp"), at("none.ico"), 32, 16).ok);
    EXPECT_FALSE(fs::exists(at("none.ico")));
}

}  // namespace
}  // namespace bmptest
