// Tmgraphc: every format it writes and reads, on pictures made in the test, read back
// through the companion and checked with ImageMagick (size, and every pixel where the
// format is lossless); fixtures of the read-only formats written byte by byte from their
// descriptions; corrupt inputs; converter programs that fail or hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "legacy_tools.h"
#include "readonly_fixtures.h"
#include "tests/support/written.h"
#include "tmgraphc/tmgraphc.h"

namespace {

using namespace legacytest;
using tram::test::written;
using namespace std::string_literals;

class Tmgraphc : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("convert", "identify", "pi1toppm");
        dir_ = fresh_dir("tmgraphc");
        tmgraphc::set_time_limit(0);
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

const Rgb kC64Black{0x00, 0x00, 0x00}, kC64White{0xFF, 0xFF, 0xFF}, kC64Red{0x68, 0x37, 0x2B},
    kC64Blue{0x35, 0x28, 0x79};

struct RoundTrip {
    const char* ext;
    char kind;  // '4' PBM, '5' PGM, '6' PPM
    int width, height;
    Pattern pattern;
    double sameAtLeast = 1.0;  // the share of pixels that come back unchanged
};

// The share of pixels two RGB strings of one size have in common.
double same_share(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t same = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) same += a.compare(i, 3, b, i, 3) == 0;
    return double(same) / double(a.size() / 3);
}

Pattern grey_ramp() {
    return [](int x, int y) { return grey(uint8_t((x * 7 + y * 3) % 256)); };
}

const RoundTrip kRoundTrips[] = {
    {"atk", '4', 64, 40, blocks({kBlack, kWhite})},
    {"cmu", '4', 64, 40, blocks({kBlack, kWhite})},
    {"mac", '4', 576, 720, blocks({kBlack, kWhite})},
    {"mgr", '4', 64, 40, blocks({kBlack, kWhite})},
    {"pi3", '4', 640, 400, blocks({kBlack, kWhite})},
    {"mrf", '4', 64, 40, blocks({kBlack, kWhite})},
    {"pdb", '4', 160, 160, blocks({kBlack, kWhite})},
    {"fac", '5', 64, 40, grey_ramp()},
    {"hf", '5', 64, 64, grey_ramp()},
    {"pi1", '6', 320, 200, blocks({kBlack, kWhite, kRed, kBlue})},
    {"neo", '6', 320, 200, blocks({kBlack, kWhite, kRed, kBlue})},
    // Spectrum 512 changes palettes along a line: its writer dithers the block edges.
    {"spu", '6', 320, 200, blocks({kBlack, kWhite, kRed, kBlue}), 0.9},
    {"koa", '6', 320, 200, blocks({kC64Black, kC64White, kC64Red, kC64Blue})},
    {"scr", '6', 256, 192, blocks({kBlack, kWhite, kRed, kBlue})},
};

TEST_F(Tmgraphc, EveryReadWriteFormatKeepsThePicture) {
    for (const RoundTrip& row : kRoundTrips) {
        SCOPED_TRACE(row.ext);
        const char* pnm = row.kind == '4' ? "pbm" : row.kind == '5' ? "pgm" : "ppm";
        const std::string source = at(std::string("src-") + row.ext + "." + pnm);
        const std::string made = at(std::string("pic.") + row.ext);
        const std::string back = at(std::string("back-") + row.ext + ".ppm");
        write_pnm(source, row.width, row.height, row.kind, row.pattern);
        ASSERT_TRUE(written(tmgraphc::convert(source.c_str(), made.c_str())));
        ASSERT_TRUE(written(tmgraphc::convert(made.c_str(), back.c_str())));
        EXPECT_EQ(identify(back), "PPM " + std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_GE(same_share(rgb_of(back), expected_rgb(row.width, row.height, row.pattern)), row.sameAtLeast);
    }
}

TEST_F(Tmgraphc, PicturesOfOtherSizesAreFittedToFixedSizeFormats) {
    const Pattern p = blocks({kBlack, kWhite, kRed, kBlue});
    write_pnm(at("small.ppm"), 100, 50, '6', p);
    ASSERT_TRUE(written(tmgraphc::convert(at("small.ppm").c_str(), at("small.pi1").c_str())));
    ASSERT_TRUE(written(tmgraphc::convert(at("small.pi1").c_str(), at("small-back.ppm").c_str())));
    EXPECT_EQ(identify(at("small-back.ppm")), "PPM 320x200");
    // A picture of many colours is reduced to the sixteen the format holds.
    ASSERT_EQ(tool({"convert", "-size", "320x200", "gradient:red-blue", at("ramp.ppm")}).status, 0);
    EXPECT_TRUE(written(tmgraphc::convert(at("ramp.ppm").c_str(), at("ramp.neo").c_str())));
    EXPECT_EQ(tool({"neotoppm"}, at("ramp.neo")).status, 0);
}

TEST_F(Tmgraphc, BmpIsReadAndWritten) {
    const Pattern p = blocks({kBlack, kWhite});
    ASSERT_EQ(tool({"convert", "-size", "48x24", "pattern:checkerboard", at("in.bmp")}).status, 0);
    ASSERT_TRUE(written(tmgraphc::convert(at("in.bmp").c_str(), at("board.cmu").c_str())));
    ASSERT_TRUE(written(tmgraphc::convert(at("board.cmu").c_str(), at("board.bmp").c_str())));
    EXPECT_EQ(identify(at("board.bmp")), "BMP3 48x24");
}

TEST_F(Tmgraphc, WriteOnlyFormatsAreReadByIndependentReaders) {
    const Pattern p = blocks({kBlack, kWhite, kRed, kBlue});
    write_pnm(at("src.ppm"), 64, 40, '6', p);
    const std::string src = at("src.ppm");

    ASSERT_TRUE(written(tmgraphc::convert(src.c_str(), at("pic.six").c_str())));
    EXPECT_EQ(identify(at("pic.six"), "SIXEL:"), "SIXEL 64x40");

    ASSERT_TRUE(written(tmgraphc::convert(src.c_str(), at("pic.yuv").c_str())));
    EXPECT_EQ(fs::file_size(at("pic.yuv")), 64u * 40u * 2u);  // 4:2:2, two bytes a pixel
    EXPECT_EQ(tool({"yuvtoppm", "64", "40"}, at("pic.yuv")).status, 0);
    // Abekas YUV holds pairs of pixels: an odd width gets a white column.
    write_pnm(at("odd.ppm"), 63, 40, '6', p);
    ASSERT_TRUE(written(tmgraphc::convert(at("odd.ppm").c_str(), at("odd.yuv").c_str())));
    EXPECT_EQ(fs::file_size(at("odd.yuv")), 64u * 40u * 2u);

    write_pnm(at("src.pbm"), 64, 40, '4', blocks({kBlack, kWhite}));
    ASSERT_TRUE(written(tmgraphc::convert(at("src.pbm").c_str(), at("pic.epson").c_str())));
    EXPECT_EQ(read_bytes(at("pic.epson")).substr(0, 1), "\x1b");  // printer escape sequences

    if (have("gm")) {
        ASSERT_TRUE(written(tmgraphc::convert(src.c_str(), at("pic.pix").c_str())));
        EXPECT_TRUE(rgb_of(at("pic.pix"), true, "PIX:") == expected_rgb(64, 40, p)) << "Alias PIX pixels differ";
    }
}

TEST_F(Tmgraphc, VrmlWorldCarriesThePictureAsATexture) {
    write_pnm(at("src.ppm"), 2, 2, '6', [](int x, int y) { return y == 0 ? (x ? kRed : kBlue) : kWhite; });
    ASSERT_TRUE(written(tmgraphc::ppm_to_vrml(at("src.ppm"), at("w.wrl"))));
    const std::string world = read_bytes(at("w.wrl"));
    EXPECT_EQ(world.rfind("#VRML V2.0 utf8\n", 0), 0u);
    // PixelTexture rows run from the bottom: white, white, then blue, red.
    EXPECT_NE(world.find("image 2 2 3"), std::string::npos);
    EXPECT_NE(world.find("0xFFFFFF 0xFFFFFF"), std::string::npos);
    EXPECT_NE(world.find("0x0000FF 0xFF0000"), std::string::npos);
    write_bytes(at("cut.ppm"), "P6\n2 2\n255\nab");
    EXPECT_FALSE(tmgraphc::ppm_to_vrml(at("cut.ppm"), at("x.wrl")).ok);
    EXPECT_FALSE(fs::exists(at("x.wrl")));
}

// SFimage: "width height 3", then 0xRRGGBB a pixel from the bottom row up.
TEST_F(Tmgraphc, SfimageHoldsEveryPixelBottomRowFirst) {
    const Pattern p = [](int x, int y) { return Rgb{uint8_t(x * 40), uint8_t(y * 60), uint8_t(x == y ? 255 : 7)}; };
    write_pnm(at("src.ppm"), 5, 3, '6', p);
    ASSERT_TRUE(written(tmgraphc::convert(at("src.ppm").c_str(), at("pic.sfi").c_str())));
    std::istringstream in(read_bytes(at("pic.sfi")));
    int w = 0, h = 0, components = 0;
    ASSERT_TRUE(in >> w >> h >> components);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(components, 3);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            std::string value;
            ASSERT_TRUE(in >> value) << x << "," << y;
            const Rgb c = p(x, y);
            char want[12];
            std::snprintf(want, sizeof want, "0x%02X%02X%02X", c.r, c.g, c.b);
            EXPECT_EQ(value, want) << x << "," << y;
        }
    std::string extra;
    EXPECT_FALSE(in >> extra) << "more values than pixels";
}

// A VBM reader written from the format's description: header, run-length codes, the rows
// (version 3 sets a bit for white, version 2 for black). The pixels as 0 black, 1 white.
struct Vbm {
    int version = 0, width = 0, height = 0;
    std::vector<int> pixels;
};
std::optional<Vbm> read_vbm(const std::string& f) {
    auto u8 = [&](size_t i) { return i < f.size() ? unsigned(uint8_t(f[i])) : 0x100u; };
    if (f.compare(0, 3, "BM\xCB") != 0) return std::nullopt;
    Vbm v;
    v.version = int(u8(3));
    v.width = int(u8(4) << 8 | u8(5));
    v.height = int(u8(6) << 8 | u8(7));
    size_t at = 8;
    bool rle = false;
    unsigned codes[5] = {0x100, 0x100, 0x100, 0x100, 0x100};
    if (v.version == 3) {
        rle = u8(8) == 1;
        for (int i = 0; i < 5; ++i) codes[i] = u8(9 + size_t(i));
        at = 18 + (u8(16) << 8 | u8(17));
    } else if (v.version != 2) {
        return std::nullopt;
    }
    std::string data;
    while (at < f.size()) {
        const unsigned b = u8(at++);
        if (!rle)
            data += char(b);
        else if (b == codes[0])
            data.append(u8(at + 1), char(u8(at))), at += 2;
        else if (b == codes[1])
            data.append(u8(at++), '\0');
        else if (b == codes[2])
            data.append(u8(at++), '\xFF');
        else if (b == codes[3])
            data.append(2, '\0');
        else if (b == codes[4])
            data.append(2, '\xFF');
        else
            data += char(b);
    }
    const size_t rowBytes = size_t(v.width + 7) / 8;
    if (data.size() != rowBytes * size_t(v.height)) return std::nullopt;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const bool set = uint8_t(data[size_t(y) * rowBytes + size_t(x / 8)]) & (0x80 >> (x % 8));
            v.pixels.push_back(v.version == 3 ? set : !set);
        }
    return v;
}

TEST_F(Tmgraphc, VbmBitmapsInEveryVersionHoldEveryPixel) {
    // Row bytes that are the run-length codes themselves, runs of 0x00, 0xFF and another
    // byte, single bytes; an odd width for the padding.
    const uint8_t table[] = {0x31, 0x8C, 0xCC, 0x39, 0x9C, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55, 0x55, 0x12};
    const int n = int(sizeof table);
    const Pattern p = [&](int x, int y) {
        const bool white = table[size_t((y + x / 8 * (y % 3)) % n)] & (0x80 >> (x % 8));
        return white ? kWhite : kBlack;
    };
    const int w = 8 * 30 + 5, h = 40;
    write_pnm(at("src.pbm"), w, h, '4', p);
    using K = tmgraphc::VbmKind;
    struct Case {
        K kind;
        int version;
        const char* name;
    };
    const Case cases[] = {{K::RunLength, 3, "rle.vbm"}, {K::Plain, 3, "plain.vbm"}, {K::Version2, 2, "v2.vbm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(written(tmgraphc::pbm_to_vbm(at("src.pbm"), at(c.name), c.kind)));
        auto v = read_vbm(read_bytes(at(c.name)));
        ASSERT_TRUE(v.has_value()) << "not a VBM bitmap";
        EXPECT_EQ(v->version, c.version);
        ASSERT_EQ(v->width, w);
        ASSERT_EQ(v->height, h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += v->pixels[size_t(y * w + x)] != (p(x, y).r == 255);
        EXPECT_EQ(wrong, 0);
    }
    // Runs shrink a picture of large areas.
    write_pnm(at("areas.pbm"), 320, 200, '4', [](int x, int) { return x < 100 ? kBlack : kWhite; });
    ASSERT_TRUE(written(tmgraphc::pbm_to_vbm(at("areas.pbm"), at("areas.vbm"), tmgraphc::VbmKind::RunLength)));
    ASSERT_TRUE(written(tmgraphc::pbm_to_vbm(at("areas.pbm"), at("areas-u.vbm"), tmgraphc::VbmKind::Plain)));
    EXPECT_LT(fs::file_size(at("areas.vbm")) * 4, fs::file_size(at("areas-u.vbm")));
    // The conversion by extension writes the run-length form too.
    ASSERT_TRUE(written(tmgraphc::convert(at("src.pbm").c_str(), at("by-extension.vbm").c_str())));
    EXPECT_EQ(read_bytes(at("by-extension.vbm")), read_bytes(at("rle.vbm")));
    // A picture that cannot be read: a reason, and no file.
    write_bytes(at("cut.pbm"), "P4\n64 64\nab");
    const tram::WriteResult cut = tmgraphc::pbm_to_vbm(at("cut.pbm"), at("odd.vbm"));
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error, "");
    EXPECT_FALSE(fs::exists(at("odd.vbm")));
}

TEST_F(Tmgraphc, PalmPicturesCompressedOrNot) {
    write_pnm(at("src.pbm"), 160, 160, '4', [](int x, int y) { return x < 8 && y < 8 ? kBlack : kWhite; });
    for (int flag : {0, 1}) {
        const std::string pdb = at("p" + std::to_string(flag) + ".pdb");
        ASSERT_TRUE(written(tmgraphc::pbm_to_palm(at("src.pbm"), pdb, flag == 1)));
        ToolRun r = tool({"pdbimgtopam"}, pdb);
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_LT(fs::file_size(at("p1.pdb")), fs::file_size(at("p0.pdb")));
    // Beyond what a Palm picture holds: the writer's own words, and no file.
    write_pnm(at("big.pbm"), 1024, 768, '4', blocks({kBlack, kWhite}));
    const tram::WriteResult failure = tmgraphc::pbm_to_palm(at("big.pbm"), at("big.pdb"), true);
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("too large"), std::string::npos) << failure.error;
    EXPECT_FALSE(fs::exists(at("big.pdb")));
}

TEST_F(Tmgraphc, FormatsWithoutAWriterSayWhy) {
    write_pnm(at("src.pbm"), 16, 16, '4', blocks({kBlack, kWhite}));
    const tram::WriteResult failure = tmgraphc::convert(at("src.pbm").c_str(), at("x.lff").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("cannot write .lff"), std::string::npos);
    EXPECT_FALSE(fs::exists(at("x.lff")));
}

// Doodle: load address, 1024 screen bytes (high nibble for set bits, low for clear), bitmap.
TEST_F(Tmgraphc, DoodleFromItsDescription) {
    std::string file = std::string("\x00\x5c", 2) + std::string(1024, '\x01') + std::string(8192, '\0');
    file[2 + 1] = '\x26';         // cell 1: red (2) on blue (6)
    file[2 + 1024 + 8] = '\xF0';  // cell 1, first row: four set pixels, four clear
    write_bytes(at("pic.doo"), file);
    ASSERT_TRUE(written(tmgraphc::convert(at("pic.doo").c_str(), at("doo.ppm").c_str())));
    ASSERT_EQ(identify(at("doo.ppm")), "PPM 320x200");
    const std::string rgb = rgb_of(at("doo.ppm"));
    auto px = [&](int x, int y) { return rgb.substr(size_t(y * 320 + x) * 3, 3); };
    EXPECT_EQ(px(0, 0), "\xFF\xFF\xFF");  // cell 0: clear bits take the low nibble, white
    EXPECT_EQ(px(8, 0), "\x68\x37\x2B");
    EXPECT_EQ(px(12, 0), "\x35\x28\x79");
    EXPECT_EQ(px(8, 1), "\x35\x28\x79");
}

// The Atari ST Doodle shares .doo: a bare 640 × 400 monochrome screen of 32000 bytes, a set
// bit black, the leftmost pixel in the high bit.
TEST_F(Tmgraphc, AtariStDoodleIsToldFromTheC64OneByItsSize) {
    std::string screen(32000, '\0');
    screen[0] = '\x80';              // line 0: the first pixel black
    screen[80 * 399 + 79] = '\x01';  // the last pixel of the last line black
    write_bytes(at("st.doo"), screen);
    ASSERT_TRUE(written(tmgraphc::convert(at("st.doo").c_str(), at("st.pbm").c_str())));
    ASSERT_EQ(identify(at("st.pbm")), "PBM 640x400");
    const std::string rgb = rgb_of(at("st.pbm"));
    auto px = [&](int x, int y) { return rgb.substr(size_t(y * 640 + x) * 3, 3); };
    EXPECT_EQ(px(0, 0), std::string(3, '\0'));
    EXPECT_EQ(px(1, 0), "\xFF\xFF\xFF");
    EXPECT_EQ(px(639, 399), std::string(3, '\0'));
    EXPECT_EQ(px(638, 399), "\xFF\xFF\xFF");
    // A size that is neither Doodle names both.
    write_bytes(at("odd.doo"), std::string(20000, '\0'));
    const tram::WriteResult failure = tmgraphc::convert(at("odd.doo").c_str(), at("odd.pbm").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("Atari ST"), std::string::npos) << failure.error;
    EXPECT_FALSE(fs::exists(at("odd.pbm")));
}

// Koala files come with other load addresses than $6000 and with the rest of their last disk
// block after the picture: the picture is the same.
TEST_F(Tmgraphc, KoalaWithAnotherLoadAddressAndATail) {
    write_pnm(at("src.ppm"), 320, 200, '6', blocks({kC64Black, kC64White, kC64Red, kC64Blue}));
    ASSERT_TRUE(written(tmgraphc::convert(at("src.ppm").c_str(), at("usual.koa").c_str())));
    std::string koala = read_bytes(at("usual.koa"));
    ASSERT_EQ(koala.size(), 10003u);
    koala[0] = '\x00';
    koala[1] = '\x44';  // $4400
    koala += std::string(15, '\xAA');
    write_bytes(at("other.koa"), koala);
    ASSERT_TRUE(written(tmgraphc::convert(at("usual.koa").c_str(), at("usual.ppm").c_str())));
    ASSERT_TRUE(written(tmgraphc::convert(at("other.koa").c_str(), at("other.ppm").c_str())));
    EXPECT_EQ(identify(at("other.ppm")), "PPM 320x200");
    EXPECT_TRUE(rgb_of(at("other.ppm")) == rgb_of(at("usual.ppm")));
}

// ZX Spectrum: the bitmap's interleaved line order and one attribute per 8 × 8 cell.
TEST_F(Tmgraphc, ZxSpectrumScreenFromItsDescription) {
    std::string file(6912, '\0');
    const int y = 9;  // third of the screen 0, character row 1, pixel line 1
    const int line = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2);
    file[size_t(line)] = '\x80';                  // first pixel of line 9 is ink
    file[6144 + 32] = char(0x40 | (1 << 3) | 2);  // cell (0, 1): bright, blue paper, red ink
    write_bytes(at("pic.scr"), file);
    ASSERT_TRUE(written(tmgraphc::convert(at("pic.scr").c_str(), at("zx.ppm").c_str())));
    ASSERT_EQ(identify(at("zx.ppm")), "PPM 256x192");
    const std::string rgb = rgb_of(at("zx.ppm"));
    auto px = [&](int x, int yy) { return rgb.substr(size_t(yy * 256 + x) * 3, 3); };
    EXPECT_EQ(px(0, 9), "\xFF\x00\x00"s);
    EXPECT_EQ(px(1, 9), "\x00\x00\xFF"s);
    EXPECT_EQ(px(0, 8), "\x00\x00\xFF"s);
    EXPECT_EQ(px(0, 0), std::string(3, '\0'));
}

// FLI: eight screen memories, the one of a pixel line chosen by the line within its cell.
TEST_F(Tmgraphc, FliAndAfliFromTheirDescriptions) {
    // FLI with its table of line backgrounds ($3b00): 2 + 256 + 1024 + 8192 + 8000 bytes.
    std::string fli(17474, '\0');
    fli[2 + 1] = '\x06';                          // line 1: blue background
    fli[2 + 256 + 0] = '\x01';                    // colour memory of cell 0: white
    fli[2 + 256 + 1024 + 1 * 1024] = '\x25';      // screen of line 1, cell 0: red / green
    fli[2 + 256 + 1024 + 8192 + 1] = char(0x1B);  // cell 0, line 1: pixels 00 01 10 11
    write_bytes(at("pic.fli"), fli);
    ASSERT_TRUE(written(tmgraphc::convert(at("pic.fli").c_str(), at("fli.ppm").c_str())));
    ASSERT_EQ(identify(at("fli.ppm")), "PPM 320x200");
    std::string rgb = rgb_of(at("fli.ppm"));
    auto px = [&](int x, int y) { return rgb.substr(size_t(y * 320 + x) * 3, 3); };
    EXPECT_EQ(px(0, 1), "\x35\x28\x79");  // background of the line
    EXPECT_EQ(px(2, 1), "\x68\x37\x2B");  // screen high nibble
    EXPECT_EQ(px(4, 1), "\x58\x8D\x43");  // screen low nibble
    EXPECT_EQ(px(6, 1), "\xFF\xFF\xFF");  // colour memory
    EXPECT_EQ(px(0, 0), std::string(3, '\0'));

    // AFLI (hires): 2 + 8192 + 8000 bytes.
    std::string afli(16194, '\0');
    afli[2 + 2 * 1024 + 0] = '\x21';  // screen of line 2, cell 0: red on white
    afli[2 + 8192 + 2] = char(0x80);  // cell 0, line 2: first pixel set
    write_bytes(at("pic.afl"), afli);
    ASSERT_TRUE(written(tmgraphc::convert(at("pic.afl").c_str(), at("afl.ppm").c_str())));
    rgb = rgb_of(at("afl.ppm"));
    EXPECT_EQ(px(0, 2), "\x68\x37\x2B");
    EXPECT_EQ(px(1, 2), "\xFF\xFF\xFF");
    EXPECT_EQ(px(1, 3), std::string(3, '\0'));
}

// Psion: header, one bitmap entry, rows of 16-bit words with the lowest bit leftmost.
TEST_F(Tmgraphc, PsionBitmapFromItsDescription) {
    std::string pic = std::string("PIC\xDC\x30\x30\x01\x00", 8);
    pic += std::string("\x00\x00\x14\x00\x02\x00\x08\x00\x00\x00\x00\x00", 12);  // 20 × 2, 8 bytes
    pic += std::string("\x01\x00\x00\x00\x00\x00\x08\x00", 8);                   // row 0: pixel 0; row 1: pixel 19
    write_bytes(at("psion.pic"), pic);
    ASSERT_TRUE(written(tmgraphc::convert(at("psion.pic").c_str(), at("psion.pbm").c_str())));
    ASSERT_EQ(identify(at("psion.pbm")), "PBM 20x2");
    const std::string rgb = rgb_of(at("psion.pbm"));
    EXPECT_EQ(rgb.substr(0, 3), std::string(3, '\0'));
    EXPECT_EQ(rgb.substr(3, 3), "\xFF\xFF\xFF");
    EXPECT_EQ(rgb.substr(size_t(20 + 19) * 3, 3), std::string(3, '\0'));
    // Another kind of .pic is refused by name.
    write_bytes(at("other.pic"), "09 something else entirely");
    const tram::WriteResult failure = tmgraphc::convert(at("other.pic").c_str(), at("other.pbm").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("only Psion, Bio-Rad and Pictor"), std::string::npos);
}

std::string be16(unsigned v) { return std::string{char(v >> 8 & 0xFF), char(v & 0xFF)}; }

// A Wavefront RLA of w × h from its description: colour channels (1 or 3) and one matte,
// each scanline's channels given as run-length bytes, bottom row first.
std::string rla_file(int w, int h, int colours, const std::vector<std::vector<std::string>>& rows) {
    std::string header(740, '\0');
    auto put = [&](size_t at, unsigned v) { header.replace(at, 2, be16(v)); };
    for (size_t window : {0u, 8u}) {
        put(window + 2, unsigned(w - 1));
        put(window + 6, unsigned(h - 1));
    }
    put(20, unsigned(colours));
    put(22, 1);  // a matte channel
    put(26, 0xFFFE);
    put(658, 8);
    put(662, 8);
    header.replace(580, 3, "rgb");  // the channel kind, which GraphicsMagick wants
    std::string table, lines;
    const size_t first = 740 + size_t(h) * 4;
    for (const auto& channels : rows) {
        const uint32_t at = uint32_t(first + lines.size());
        table += be16(at >> 16) + be16(at & 0xFFFF);
        for (const std::string& runs : channels) lines += be16(unsigned(runs.size())) + runs;
    }
    return header + table + lines;
}

// Alias PIX and Wavefront RLA as the imaging library cannot read them (more than one row):
// the PIX writer's files, an 8-bit PIX whose run goes on into the next row, RLA files of
// three and one colour channels with a matte; every picture as GraphicsMagick decodes it.
TEST_F(Tmgraphc, AliasPixAndRlaAreReadAsGraphicsMagickReadsThem) {
    LEGACY_REQUIRE("gm");
    const Pattern p = blocks({kRed, kBlue, kWhite, Rgb{10, 200, 30}});
    write_pnm(at("src.ppm"), 37, 21, '6', p);
    ASSERT_TRUE(written(tmgraphc::convert(at("src.ppm").c_str(), at("own.pix").c_str())));
    write_bytes(at("grey.pix"), be16(3) + be16(2) + be16(0) + be16(0) + be16(8) + "\x04\x40\x02\x80");
    const std::string rgb3 = rla_file(3, 2, 3,
                                      {{"\x02\x10", "\xFE\x20\x21\x00\x22"s, "\x02\x30", "\x02\xFF"},
                                       {"\xFD\x01\x02\x03", "\x02\x04", "\x02\x05", "\x02\xFF"}});
    write_bytes(at("rgb.rla"), rgb3);
    write_bytes(at("grey.rla"), rla_file(2, 2, 1, {{"\x01\x60", "\x01\xFF"}, {"\xFE\x07\x08", "\x01\xFF"}}));
    // GraphicsMagick (Q16) takes the grey byte of an 8-bit PIX for a 16-bit index and
    // refuses the file, and reads the matte of a one-channel RLA as green: those two are
    // checked against their descriptions alone.
    struct Case {
        const char* name;
        const char* gmPrefix;
        const char* size;
    };
    for (const Case c : {Case{"own.pix", "PIX:", "37x21"}, Case{"grey.pix", nullptr, "3x2"}, Case{"rgb.rla", "", "3x2"},
                         Case{"grey.rla", nullptr, "2x2"}}) {
        SCOPED_TRACE(c.name);
        const std::string out = at(std::string(c.name) + ".ppm");
        ASSERT_TRUE(written(tmgraphc::convert(at(c.name).c_str(), out.c_str())));
        EXPECT_EQ(identify(out), std::string("PPM ") + c.size);
        if (!c.gmPrefix) continue;
        const std::string ours = rgb_of(out), theirs = rgb_of(at(c.name), true, c.gmPrefix);
        ASSERT_FALSE(theirs.empty());
        EXPECT_TRUE(ours == theirs) << "pixels differ from GraphicsMagick's";
    }
    EXPECT_TRUE(rgb_of(at("own.pix.ppm")) == expected_rgb(37, 21, p));
    EXPECT_EQ(rgb_of(at("grey.pix.ppm")), "\x40\x40\x40\x40\x40\x40\x40\x40\x40\x40\x40\x40\x80\x80\x80\x80\x80\x80");
    EXPECT_EQ(rgb_of(at("grey.rla.ppm")), "\x07\x07\x07\x08\x08\x08\x60\x60\x60\x60\x60\x60");
    // The top row is the second in the file: 1, 2, 3 red; 4 green; 5 blue.
    EXPECT_EQ(rgb_of(at("rgb.rla.ppm")).substr(0, 9), "\x01\x04\x05\x02\x04\x05\x03\x04\x05");
}

// Bio-Rad: 76-byte header with 12345 at offset 54, then the first image's samples.
TEST_F(Tmgraphc, BioRadImageFromItsDescription) {
    for (int sampleBytes : {1, 2}) {
        SCOPED_TRACE(sampleBytes);
        std::string pic(76, '\0');
        pic[0] = 3;  // width
        pic[2] = 2;  // height
        pic[4] = 2;  // two images: the first is read
        pic[14] = char(sampleBytes == 1 ? 1 : 0);
        pic[54] = char(12345 & 0xFF);
        pic[55] = char(12345 >> 8);
        const unsigned values[6] = {0, 51, 102, 153, 204, 255};
        for (unsigned v : values) {
            if (sampleBytes == 1) {
                pic += char(v);
            } else {
                pic += char((v * 4) & 0xFF);
                pic += char((v * 4) >> 8);
            }
        }
        pic += std::string(6 * size_t(sampleBytes), '\x7f');  // the second image
        write_bytes(at("cell.pic"), pic);
        ASSERT_TRUE(written(tmgraphc::convert(at("cell.pic").c_str(), at("cell.pgm").c_str())));
        ASSERT_EQ(identify(at("cell.pgm")), "PGM 3x2");
        const std::string rgb = rgb_of(at("cell.pgm"));
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(uint8_t(rgb[i * 3]), values[i]) << i;
    }
}

// Pictor: 17-byte header, palette, then the rows bottom first, raw or in run-length blocks.
std::string pictor_header(int w, int h, uint8_t planeInfo, uint16_t paletteType, const std::string& palette) {
    auto le = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    return le(0x1234) + le(unsigned(w)) + le(unsigned(h)) + le(0) + le(0) + char(planeInfo) + '\xFF' + '\x13' +
           le(paletteType) + le(unsigned(palette.size())) + palette;
}

// The picture as FFmpeg's own Pictor decoder sees it (8-bit RGB), or "" when it cannot.
std::string ffmpeg_rgb(const fs::path& p) {
    ToolRun r = tool({"ffmpeg", "-v", "error", "-f", "image2", "-c:v", "pictor", "-i", p.string(), "-f", "rawvideo",
                      "-pix_fmt", "rgb24", "-"});
    return r.status == 0 ? r.out : "";
}

TEST_F(Tmgraphc, PictorPicturesFromTheirDescription) {
    // 256 colours with a VGA palette (six bits a channel), raw: 3 × 2, bottom row first.
    std::string vga(768, '\0');
    vga[3 * 1 + 0] = 63;                                    // 1: red
    vga[3 * 2 + 2] = 63;                                    // 2: blue
    vga[3 * 3 + 0] = vga[3 * 3 + 1] = vga[3 * 3 + 2] = 63;  // 3: white
    std::string pic = pictor_header(3, 2, 0x08, 4, vga) + std::string("\0\0\x01\x02\x03\x03\x00\x01", 8);
    // 16 colours in four whole bit planes (16 × 2: two bytes a row, four a plane) packed in two
    // blocks with the marker 0xAA, and an EGA palette (rgbRGB bytes). Planes 0 and 3 of the
    // bottom row's left half are set, plane 0 everywhere else: colour 9 there, 1 elsewhere.
    std::string ega(16, '\0');
    ega[1] = 0x04;                                                                       // red
    ega[9] = 0x3F;                                                                       // white
    const std::string block1 = std::string("\x08\x00\x04\x00\xAA", 5) + "\xAA\x04\xFF";  // plane 0: FF × 4
    const std::string block2 = std::string("\x0E\x00\x0C\x00\xAA", 5) +
                               std::string("\xAA\x00\x08\x00\x00", 5) +  // planes 1, 2: a 16-bit run of 8 zeros
                               "\xFF" + std::string("\xAA\x03\x00", 3);  // plane 3: FF, then 3 zeros
    const std::string planes = pictor_header(16, 2, 0x31, 3, ega) + std::string("\x02\x00", 2) + block1 + block2;
    write_bytes(at("vga.pic"), pic);
    write_bytes(at("ega.pic"), planes);

    ASSERT_TRUE(written(tmgraphc::convert(at("vga.pic").c_str(), at("vga.ppm").c_str())));
    ASSERT_EQ(identify(at("vga.ppm")), "PPM 3x2");
    const std::string rgb = rgb_of(at("vga.ppm"));
    EXPECT_TRUE(rgb == std::string("\xFF\xFF\xFF\x00\x00\x00\xFF\x00\x00"
                                   "\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF",
                                   18))
        << "VGA pixels differ";

    ASSERT_TRUE(written(tmgraphc::convert(at("ega.pic").c_str(), at("ega.ppm").c_str())));
    ASSERT_EQ(identify(at("ega.ppm")), "PPM 16x2");
    const std::string planar = rgb_of(at("ega.ppm"));
    auto px = [&](int x, int y) { return planar.substr(size_t(y * 16 + x) * 3, 3); };
    EXPECT_EQ(px(0, 1), "\xFF\xFF\xFF");
    EXPECT_EQ(px(7, 1), "\xFF\xFF\xFF");
    EXPECT_EQ(px(8, 1), "\xAA\x00\x00"s);
    EXPECT_EQ(px(0, 0), "\xAA\x00\x00"s);

    // FFmpeg's decoder, where it is here, agrees pixel for pixel.
    if (have("ffmpeg")) {
        EXPECT_TRUE(ffmpeg_rgb(at("vga.pic")) == rgb) << "FFmpeg reads the VGA picture otherwise";
        EXPECT_TRUE(ffmpeg_rgb(at("ega.pic")) == planar) << "FFmpeg reads the planar picture otherwise";
    }
}

// Printfox/Pagefox .bin: "G", then 80 × 50 cells of eight bytes (set bits black), with
// runs of 0x9B, a 16-bit count (low byte first) and the byte.
TEST_F(Tmgraphc, PrintfoxPageFromItsDescription) {
    std::string bin = "G";
    bin += "\xF0\x01";                                                 // cell (0, 0), lines 0 and 1
    bin += std::string("\x9B\x06\x00\x00", 4);                         // lines 2 to 7 white
    bin += std::string("\x9B\x06\x00\xFF", 4) + std::string(2, '\0');  // cell (1, 0): six black lines
    bin += std::string("\x9B\xF0\x7C\x00", 4);                         // the other 32000 - 16 = 31984 bytes white
    write_bytes(at("page.bin"), bin);
    ASSERT_TRUE(written(tmgraphc::convert(at("page.bin").c_str(), at("page.pbm").c_str())));
    ASSERT_EQ(identify(at("page.pbm")), "PBM 640x400");
    const std::string rgb = rgb_of(at("page.pbm"));
    auto black = [&](int x, int y) { return rgb[size_t(y * 640 + x) * 3] == '\0'; };
    EXPECT_TRUE(black(0, 0) && black(3, 0) && !black(4, 0));
    EXPECT_TRUE(black(7, 1) && !black(6, 1) && !black(0, 2));
    EXPECT_TRUE(black(8, 0) && black(15, 5) && !black(8, 6));
    EXPECT_FALSE(black(639, 399) || black(16, 0) || black(0, 8));
    // Only the Printfox kinds of .bin are known.
    write_bytes(at("other.bin"), std::string("\x01\x08\x00\x00", 4));
    const tram::WriteResult failure = tmgraphc::convert(at("other.bin").c_str(), at("other.pbm").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("Printfox"), std::string::npos);
}

// A tape of two standard blocks (header, then the screen), each checked by its XOR byte.
TEST_F(Tmgraphc, BmpToSpectrumTape) {
    const Pattern halves = [](int x, int y) { return (x % 8 < 3) != (y % 16 < 8) ? kBlack : kWhite; };
    write_pnm(at("pic.ppm"), 256, 192, '6', halves);
    ASSERT_EQ(tool({"convert", at("pic.ppm"), "BMP3:" + at("pic.bmp")}).status, 0);
    ASSERT_TRUE(written(tmgraphc::convert(at("pic.bmp").c_str(), at("pic.TAP").c_str())));
    const std::string tape = read_bytes(at("pic.TAP"));
    ASSERT_EQ(tape.size(), 2u + 19 + 2 + 6914);
    auto block_ok = [&](size_t at, size_t length, uint8_t flag) {
        if (size_t(uint8_t(tape[at]) | uint8_t(tape[at + 1]) << 8) != length || uint8_t(tape[at + 2]) != flag)
            return false;
        uint8_t x = 0;
        for (size_t i = 0; i < length; ++i) x = uint8_t(x ^ uint8_t(tape[at + 2 + i]));
        return x == 0;
    };
    EXPECT_TRUE(block_ok(0, 19, 0x00));
    EXPECT_EQ(tape[3], 3);  // bytes
    EXPECT_TRUE(block_ok(21, 6914, 0xFF));
    write_bytes(at("from-tape.scr"), tape.substr(24, 6912));
    ASSERT_TRUE(written(tmgraphc::convert(at("from-tape.scr").c_str(), at("from-tape.ppm").c_str())));
    EXPECT_TRUE(rgb_of(at("from-tape.ppm")) == expected_rgb(256, 192, halves)) << "the tape's screen differs";
}

TEST_F(Tmgraphc, ReadOnlyNetpbmFormats) {
    // Sony Mavica 411: 64 × 48, six bytes (four Y, Cb, Cr) for four pixels.
    std::string mavica;
    for (int i = 0; i < 64 * 48 / 4; ++i) mavica += std::string("\x80\x80\x80\x80\x80\x80", 6);
    write_bytes(at("cam.411"), mavica);
    ASSERT_TRUE(written(tmgraphc::convert(at("cam.411").c_str(), at("cam.ppm").c_str())));
    EXPECT_EQ(identify(at("cam.ppm")), "PPM 64x48");
    ASSERT_TRUE(written(tmgraphc::convert(at("cam.411").c_str(), at("cam.bmp").c_str())));
    EXPECT_EQ(identify(at("cam.bmp")), "BMP3 64x48");
    // QRT ray-tracer output (.qrt and .dis): width and height, then per line its number and
    // the red, green and blue rows.
    std::string qrt = std::string("\x04\x00\x02\x00", 4);
    for (int y = 0; y < 2; ++y)
        qrt += std::string(1, char(y)) + '\0' + std::string(4, '\xff') + std::string(4, '\0') +
               std::string(4, char(40 * y));
    for (const char* name : {"scene.qrt", "scene.dis"}) {
        SCOPED_TRACE(name);
        write_bytes(at(name), qrt);
        ASSERT_TRUE(written(tmgraphc::convert(at(name).c_str(), at("scene.ppm").c_str())));
        EXPECT_TRUE(rgb_of(at("scene.ppm")) == expected_rgb(4, 2, [](int, int y) {
                        return Rgb{255, 0, uint8_t(40 * y)};
                    }));
    }
}

struct Corrupt {
    const char* name;
    std::string bytes;
};

// The two read-only formats of netpbm readers that nothing here writes.
TEST_F(Tmgraphc, AutocadSlideDrawsItsVectors) {
    LEGACY_REQUIRE("sldtoppm");
    // 64 × 32: a red line along y = 5 and a green one up x = 10, y counted from the bottom.
    write_bytes(at("lines.sld"), slide::header(64, 32) + slide::colour(1) + slide::vector(0, 5, 63, 5) +
                                     slide::colour(3) + slide::vector(10, 0, 10, 31) + slide::end());
    ASSERT_TRUE(written(tmgraphc::convert(at("lines.sld").c_str(), at("lines.ppm").c_str())));
    ASSERT_EQ(identify(at("lines.ppm")), "PPM 64x32");
    const std::string rgb = rgb_of(at("lines.ppm"));
    auto px = [&](int x, int y) { return rgb.substr(size_t(y * 64 + x) * 3, 3); };
    const std::string red = "\xFF\x00\x00"s, green = "\x00\xFF\x00"s, black(3, '\0');
    EXPECT_EQ(px(0, 26), red);
    EXPECT_EQ(px(63, 26), red);
    EXPECT_EQ(px(10, 0), green);
    EXPECT_EQ(px(10, 31), green);
    EXPECT_EQ(px(0, 25), black);
    EXPECT_EQ(px(11, 0), black);
    int drawn = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) drawn += rgb.compare(i, 3, black) != 0;
    EXPECT_EQ(drawn, 64 + 32 - 1);
    ASSERT_TRUE(written(tmgraphc::convert(at("lines.sld").c_str(), at("lines.bmp").c_str())));
    EXPECT_EQ(identify(at("lines.bmp")), "BMP3 64x32");
}

TEST_F(Tmgraphc, CompressedSpectrumHoldsItsColourBands) {
    LEGACY_REQUIRE("spctoppm");
    write_bytes(at("bands.spc"), spc::two_bands(100));
    ASSERT_TRUE(written(tmgraphc::convert(at("bands.spc").c_str(), at("bands.ppm").c_str())));
    ASSERT_EQ(identify(at("bands.ppm")), "PPM 320x200");
    // Line 0 black, lines 1 to 99 red, 100 to 199 blue, whole lines each.
    EXPECT_TRUE(rgb_of(at("bands.ppm")) ==
                expected_rgb(320, 200, [](int, int y) { return y == 0    ? kBlack
                                                               : y < 100 ? kRed
                                                                         : kBlue; }))
        << "the bands differ";
}

TEST_F(Tmgraphc, CorruptSlidesAndSpectrumPicturesFailCleanly) {
    LEGACY_REQUIRE("sldtoppm", "spctoppm");
    const std::string lines = slide::header(64, 32) + slide::colour(1) + slide::vector(0, 5, 63, 5) + slide::end();
    const std::string bands = spc::two_bands(100);
    const Corrupt cases[] = {
        {"header.sld", lines.substr(0, 20)},
        {"vector.sld", lines.substr(0, 31 + 2 + 5)},
        {"noslide.sld", "AutoCAD Drawing\r\n" + lines.substr(17)},
        {"header.spc", bands.substr(0, 12)},
        {"bitmap.spc", bands.substr(0, 4000)},
        {"palettes.spc", bands.substr(0, bands.size() - 1000)},
        {"notspc.spc", "XX" + bands.substr(2)},
    };
    for (const Corrupt& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(at(c.name), c.bytes);
        const std::string out = at(std::string(c.name) + ".ppm");
        const tram::WriteResult failure = tmgraphc::convert(at(c.name).c_str(), out.c_str());
        EXPECT_FALSE(failure.ok);
        EXPECT_NE(failure.error.find(fs::path(c.name).extension() == ".sld" ? "sldtoppm" : "spctoppm"),
                  std::string::npos)
            << failure.error;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(Tmgraphc, CorruptInputsOfOwnCodecsFailCleanly) {
    const Corrupt cases[] = {
        {"short.koa", std::string(5000, '\x11')},
        {"long.koa", std::string(20000, '\x11')},
        {"between.koa", std::string(10002, '\x11')},
        {"beyond-block.koa", std::string(10003 + 255, '\x11')},
        {"short.doo", std::string(100, '\0')},
        {"short.scr", std::string(6911, '\0')},
        {"long.scr", std::string(6913, '\0')},  // the length Tmmisc refuses too
        {"empty.hf", ""},
        {"size.hf", std::string("\x10\x00\x00\x00", 4) + std::string(12, '\0')},
        {"negative.hf", std::string("\xff\xff\xff\xff", 4)},
        {"huge.ppm", "P6\n99999 99999\n255\n"},
        {"short.ppm", "P6\n10 10\n255\nabc"},
        {"text.pgm", "P2\n2 2\n255\n1 2 x"},
        {"notpnm.pbm", "hello"},
        {"short.fli", std::string(17000, '\0')},
        {"short.afl", std::string(100, '\0')},
        {"outside.pic",
         std::string("PIC\xDC\x30\x30\x01\x00", 8) + std::string("\0\0\x10\0\x10\0\x20\0\xff\xff\0\0", 12)},
        {"count0.pic", std::string("PIC\xDC\x30\x30\x00\x00", 8) + std::string(12, '\0')},
        {"short-biorad.pic", std::string(54, '\x20') + "\x39\x30" + std::string(20, '\0') + "\x01"},
        {"short-pictor.pic", pictor_header(64, 64, 0x08, 0, "") + std::string("\0\0", 2) + std::string(100, '\0')},
        {"block-pictor.pic", pictor_header(8, 8, 0x01, 0, "") + std::string("\x01\x00\xFF\x00\x08\x00\xAA\xAA", 8)},
        {"run-pictor.pic", pictor_header(8, 8, 0x01, 0, "") + std::string("\x01\x00\x07\x00\x08\x00\xAA\xAA\x00", 9)},
        {"palette-pictor.pic", pictor_header(8, 8, 0x08, 4, "").substr(0, 15) + "\x00\x03"},
        {"layout-pictor.pic", pictor_header(8, 8, 0x23, 0, "") + std::string(100, '\0')},
        {"short-printfox.bin", "G" + std::string(31999, '\0')},
        {"run-printfox.bin", std::string("G\x9B\x10", 3)},
        {"empty.bin", ""},
        {"old-pictor.pic", std::string("\x34\x12\x08\x00\x08\x00", 6) + std::string(40, '\0')},
        {"short.pix", std::string("\x00\x04\x00\x02\0\0\0\0\x00\x18\x03\x01\x02\x03", 14)},
        {"run0.pix", std::string("\x00\x01\x00\x01\0\0\0\0\x00\x18\x00\x01\x02\x03", 14)},
        {"bits.pix", std::string("\x00\x01\x00\x01\0\0\0\0\x00\x10\x01\x01\x02\x03", 14)},
        {"header.rla", std::string(300, '\0')},
        {"cut.rla",
         rla_file(3, 2, 3,
                  {{"\x02\x10", "\x02\x20", "\x02\x30", "\x02\xFF"}, {"\x02\x10", "\x02\x20", "\x02\x30", "\x02\xFF"}})
             .substr(0, 760)},
        {"runs.rla", rla_file(3, 1, 3, {{"\x7F", "\x02\x20", "\x02\x30", "\x02\xFF"}})},
    };
    for (const Corrupt& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(at(c.name), c.bytes);
        const std::string out = at(std::string(c.name) + ".pi3");
        const tram::WriteResult failure = tmgraphc::convert(at(c.name).c_str(), out.c_str());
        EXPECT_FALSE(failure.ok);
        // Damaged, and what is wrong with it (the batch's line names the file).
        const std::string reason = failure.error;
        const std::string damaged = "the file is damaged or truncated (";
        EXPECT_EQ(reason.rfind(damaged, 0), 0u) << reason;
        EXPECT_GT(reason.size(), damaged.size() + 15) << reason;
        EXPECT_FALSE(fs::exists(out));
    }
    // A netpbm reader that rejects its input: no output either.
    write_bytes(at("bad.pi1"), "not a degas picture");
    const tram::WriteResult failure = tmgraphc::convert(at("bad.pi1").c_str(), at("bad.ppm").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("pi1toppm"), std::string::npos);
    EXPECT_FALSE(fs::exists(at("bad.ppm")));
}

// Converter programs that hang or fail: the fakes come first on PATH.
class FakePrograms : public Tmgraphc {
protected:
    void SetUp() override {
        Tmgraphc::SetUp();
        if (IsSkipped()) return;
        fake_ = dir_ / "bin";
        fs::create_directories(fake_);
        oldPath_ = std::getenv("PATH");
        setenv("PATH", (fake_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
        tmgraphc::set_time_limit(0);
    }
    void fake(const std::string& name, const std::string& body) {
        write_bytes(fake_ / name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(fake_ / name, fs::perms::owner_all);
    }
    fs::path fake_;
    std::string oldPath_;
};

TEST_F(FakePrograms, AHangingProgramIsStoppedAndWritesNothing) {
    fake("pi1toppm", "sleep 30");
    write_bytes(at("x.pi1"), std::string(32034, '\0'));
    tmgraphc::set_time_limit(500);
    const auto start = std::chrono::steady_clock::now();
    const tram::WriteResult failure = tmgraphc::convert(at("x.pi1").c_str(), at("x.ppm").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(failure.error.find("pi1toppm did not finish in time"), std::string::npos);
    EXPECT_FALSE(fs::exists(at("x.ppm")));
}

TEST_F(FakePrograms, AFailingWriterLeavesTheOldTargetAlone) {
    fake("ppmtopi1", "echo partial; echo 'ppmtopi1: boom' >&2; exit 3");
    write_pnm(at("src.ppm"), 320, 200, '6', blocks({kBlack, kWhite}));
    write_bytes(at("old.pi1"), "old");
    const tram::WriteResult failure = tmgraphc::convert(at("src.ppm").c_str(), at("old.pi1").c_str());
    EXPECT_FALSE(failure.ok);
    EXPECT_NE(failure.error.find("boom"), std::string::npos);
    EXPECT_EQ(read_bytes(at("old.pi1")), "old");
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind(".tramorine-", 0), std::string::npos) << e.path();
}

}  // namespace
