// The bitmap-library conversion: output names and options, the depth test, the icon
// writer, no partial or damaged output on failure.
#include "tests/support/format_numbers.h"
#include "bitmap_files.h"
#include "convert/routes/route_bitmap.h"
#include "settings/settings.h"

namespace bitmaptest {
namespace {

using tram::bitmap_convert;
using tram::bitmap_output_spec;

TEST(BitmapOutputSpec, IffAndLbmGetTheirExtensionAndCompressOption) {
    tram::Settings s;
    s.iff.compress = 1;
    s.lbm.compress = 0;
    struct Case {
        tram::FormatCode code;
        const char* given;
        const char* expected;
    } cases[] = {
        {tram::target_code(tram::FormatId::Iff), "/t/pic.xyz", "/t/pic.iff,compress=1 "},
        {tram::target_code(tram::FormatId::Iff), "/t/pic.iff", "/t/pic.iff,compress=1 "},
        {tram::target_code(tram::FormatId::Lbm), "/t/a.b/pic.iff", "/t/a.b/pic.lbm,compress=0 "},
        {tram::target_code(tram::FormatId::Lbm), "pic", "pic.lbm,compress=0 "},
        {tram::source_code(tram::FormatId::Kps), "/t/pic.kps", "/t/pic.kps"},
        {tram::target_code(tram::FormatId::Ico), "/t/pic.ico", "/t/pic.ico"},
    };
    for (const auto& c : cases) EXPECT_EQ(bitmap_output_spec(c.code, s, c.given), c.expected) << c.given;
}

using BitmapConvert = Folder;

TEST_F(BitmapConvert, IffWithCompressIsWrittenAsIffWhateverTheExtension) {
    const std::string src = picture("src.bmp", 40, 30, {"-type", "TrueColor"});
    tram::Settings s;
    for (int compress : {1, 0}) {
        SCOPED_TRACE(compress);
        s.iff.compress = uint32_t(compress);
        fs::remove_all(root / "out");
        fs::create_directories(root / "out");
        std::string reason;
        ASSERT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Iff), s, src, out("pic.lbm"), &reason), 1) << reason;
        EXPECT_EQ(written(), std::vector<std::string>{"pic.iff"});
        const std::string iff = read_file(out("pic.iff"));
        ASSERT_GT(iff.size(), 40u);
        EXPECT_EQ(int(iff[12 + 8 + 10]), compress) << "BMHD compression byte";
        ASSERT_TRUE(netpbm_to("ilbmtoppm", out("pic.iff"), at("back.ppm")));
        EXPECT_EQ(differing_pixels(at("back.ppm"), src), 0);
    }
}

TEST_F(BitmapConvert, TwentyFourBitsToAnEightBitOnlyTypeFailsAndWritesNothing) {
    const std::string src = picture("src.bmp", 20, 10, {"-type", "TrueColor"});
    tram::Settings s;
    std::string reason;
    EXPECT_EQ(bitmap_convert(tram::source_code(tram::FormatId::Kps), s, src, out("pic.kps"), &reason), 0);
    EXPECT_NE(reason.find("24 bits"), std::string::npos) << reason;
    EXPECT_TRUE(written().empty()) << "no target, no palette file, no temporary file";
    // An existing target stays as it was.
    std::ofstream(out("pic.iax")) << "older";
    EXPECT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Iax), s, src, out("pic.iax"), &reason), 0);
    EXPECT_EQ(read_file(out("pic.iax")), "older");
    EXPECT_EQ(written(), std::vector<std::string>{"pic.iax"});
}

TEST_F(BitmapConvert, UnlistedTypesAndUnreadableInputsFail) {
    const std::string src = picture("src.bmp", 8, 8, {"-type", "TrueColor"});
    tram::Settings s;
    EXPECT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Bmp), s, src, out("pic.png")), 0);
    EXPECT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Bmp), s, picture("src.png", 8, 8), out("pic.bmp")), 0);
    std::ofstream(at("junk.bmp")) << "BM not really";
    EXPECT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Bmp), s, at("junk.bmp"), out("pic.bmp")), 0);
    EXPECT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Bmp), s, at("missing.bmp"), out("pic.bmp")), 0);
    EXPECT_TRUE(written().empty());
}

TEST_F(BitmapConvert, OnePixelWideOneBitPicture) {
    run_program({"convert", "-size", "1x9", "pattern:gray50", "-monochrome", "BMP3:" + at("thin.bmp")});
    tram::Settings s;
    ASSERT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Iff), s, at("thin.bmp"), out("thin.iff")), 1);
    ASSERT_TRUE(netpbm_to("ilbmtoppm", out("thin.iff"), at("thin.ppm")));
    EXPECT_EQ(identify(at("thin.ppm")), "PPM 1 9");
    EXPECT_EQ(differing_pixels(at("thin.ppm"), at("thin.bmp")), 0);
    ASSERT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Img), s, at("thin.bmp"), out("thin.img")), 1);
    ASSERT_TRUE(netpbm_to("gemtopnm", out("thin.img"), at("thin.pbm")));
    EXPECT_EQ(differing_pixels(at("thin.pbm"), at("thin.bmp")), 0);
}

TEST_F(BitmapConvert, IconTakesSizeAndColourCountFromTheSettings) {
    const std::string src = picture("src.bmp", 64, 64, {"-type", "TrueColor"});
    tram::Settings s;
    s.ico.size = 48;
    s.ico.nbcolors = 16;
    ASSERT_EQ(bitmap_convert(tram::target_code(tram::FormatId::Ico), s, src, out("pic.ico")), 1);
    ProgramRun r = run_program({"identify", "-format", "%m %w %h %k", out("pic.ico")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 9), "ICO 48 48");
    EXPECT_LE(std::atoi(r.out.substr(10).c_str()), 16);
}

}  // namespace
}  // namespace bitmaptest
