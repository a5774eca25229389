// Round trips through every codec of the bitmap library on pictures made here, checked by
// an independent reader where one exists (ImageMagick for BMP, netpbm's ilbmtoppm and
// gemtopnm), and reads of files written by independent writers (ppmtoilbm, pbmtogem,
// ppmtobmp, ImageMagick).
#include "picture_files.h"

namespace bmptest {
namespace {

const std::vector<std::string> kMono = {"-monochrome"};
const std::vector<std::string> k16 = {"-colors", "16"};
const std::vector<std::string> k200 = {"-colors", "200"};
const std::vector<std::string> kTrue = {"-type", "TrueColor"};
const std::vector<std::string> kGrey = {"-colorspace", "Gray", "-type", "Palette"};

struct RoundTrip {
    const char* name;
    const char* ext;
    const std::vector<std::string>* colours;
    int bpp;
    const char* writeOptions;
    const char* readOptions;
    // Independent reader: "" none, "im" ImageMagick reads the file, else a netpbm program
    // that writes PNM on its standard output.
    const char* reader;
    const char* fuzz;  // tolerance of the comparison with the source
};

const RoundTrip kRoundTrips[] = {
    {"bmp1", "bmp", &kMono, 1, "", "", "im", "0"},
    {"bmp4", "bmp", &k16, 4, "", "", "im", "0"},
    {"bmp8", "bmp", &k200, 8, "", "", "im", "0"},
    {"bmp24", "bmp", &kTrue, 24, "", "", "im", "0"},
    {"vga8", "vga", &k200, 8, "", "", "", "0"},
    {"bga24", "bga", &kTrue, 24, "", "", "", "0"},
    {"iff1_packed", "iff", &kMono, 1, "compress=1 ", "", "ilbmtoppm", "0"},
    {"iff4_packed", "iff", &k16, 4, "compress=1 ", "", "ilbmtoppm", "0"},
    {"iff8_plain", "iff", &k200, 8, "compress=0 ", "", "ilbmtoppm", "0"},
    {"iff24_packed", "iff", &kTrue, 24, "compress=1 ", "", "ilbmtoppm", "0"},
    {"iff24_plain", "iff", &kTrue, 24, "compress=0 ", "", "ilbmtoppm", "0"},
    {"lbm8_packed", "lbm", &k200, 8, "compress=1 ", "", "ilbmtoppm", "0"},
    {"img1", "img", &kMono, 1, "", "", "gemtopnm", "0"},
    {"img4", "img", &k16, 4, "", "", "", "0"},
    {"gem8", "gem", &k200, 8, "", "", "", "0"},
    {"kps8", "kps", &k200, 8, "", "", "", "0"},
    {"kps8_kpl", "kps", &k200, 8, "kpl", "kpl", "", "0"},
    {"iax8", "iax", &kGrey, 8, "", "width=37", "", "0"},
    {"vid24", "vid", &kTrue, 24, "", "", "", "0"},
};

class CodecRoundTrip : public Folder, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(CodecRoundTrip, WritesAndReadsBackThePicture) {
    const RoundTrip& row = GetParam();
    // 37 pixels: rows that do not fill whole bytes, words or 4-byte groups.
    const std::string src = source("src.bmp", 37, 23, *row.colours);
    Pic pic;
    ASSERT_EQ(read_pic(src, pic), 0) << tmgraphb::last_error();
    ASSERT_EQ(pic.header.bpp, row.bpp);
    const std::string out = at(std::string("out.") + row.ext);
    ASSERT_EQ(write_pic(out, pic, row.writeOptions), 0) << tmgraphb::last_error();

    const std::string reader = row.reader;
    if (reader == "im") {
        EXPECT_EQ(differing_pixels(out, src), 0);
    } else if (!reader.empty()) {
        if (!have_program(reader)) GTEST_SKIP() << reader << " is not installed";
        ASSERT_TRUE(tool_to_file({reader, out}, at("independent.ppm")));
        EXPECT_EQ(differing_pixels(at("independent.ppm"), src), 0) << reader;
    }

    Pic back;
    ASSERT_EQ(read_pic(out, back, row.readOptions), 0) << tmgraphb::last_error();
    EXPECT_EQ(back.header.w, 37);
    EXPECT_EQ(back.header.h, 23);
    write_ppm(at("back.ppm"), back);
    if (std::string(row.ext) == "vid") {
        // 4:1:1 colour: chroma is shared by four pixels, so only the grey levels survive
        // exactly; measure the mean error instead.
        ProgramRun r = run_program({"compare", "-metric", "MAE", at("back.ppm"), src, "null:"});
        double normalised = std::atof(r.err.substr(r.err.find('(') + 1).c_str());
        EXPECT_LT(normalised, 0.06) << r.err;
    } else {
        EXPECT_EQ(differing_pixels(at("back.ppm"), src, row.fuzz), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllCodecs, CodecRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

using IndependentFiles = Folder;

TEST_F(IndependentFiles, VidKeepsGreyLevelsExactly) {
    const std::string src = source("src.bmp", 40, 8, kGrey);
    Pic pic;
    ASSERT_EQ(read_pic(src, pic), 0);
    ASSERT_EQ(write_pic(at("out.vid"), pic), 0);
    Pic back;
    ASSERT_EQ(read_pic(at("out.vid"), back), 0);
    write_ppm(at("back.ppm"), back);
    EXPECT_EQ(differing_pixels(at("back.ppm"), src, "1"), 0);
}

TEST_F(IndependentFiles, IlbmFromPpmtoilbm) {
    if (!have_program("ppmtoilbm")) GTEST_SKIP() << "ppmtoilbm is not installed";
    source("src.bmp", 45, 17, kTrue);
    ASSERT_TRUE(tool_to_file({"bmptopnm", at("src.bmp")}, at("src.ppm")));
    source("few.bmp", 45, 17, k16);
    ASSERT_TRUE(tool_to_file({"bmptopnm", at("few.bmp")}, at("few.ppm")));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* ppm;
        const char* fuzz;
    } cases[] = {
        {"24 planes packed", {"-24force", "-compress"}, "src.ppm", "0"},
        {"24 planes plain", {"-24force", "-nocompress"}, "src.ppm", "0"},
        {"palette 4 planes", {"-compress"}, "few.ppm", "0"},
        {"palette 8 planes", {"-fixplanes", "8", "-compress"}, "few.ppm", "0"},
        // HAM approximates colours; ilbmtoppm's own decoding is the reference.
        {"HAM6", {"-ham6", "-nocompress"}, nullptr, "0"},
        {"HAM8", {"-ham8", "-compress"}, nullptr, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"ppmtoilbm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(at(c.ppm ? c.ppm : "src.ppm"));
        ASSERT_TRUE(tool_to_file(args, at("in.iff")));
        Pic pic;
        ASSERT_EQ(read_pic(at("in.iff"), pic), 0) << tmgraphb::last_error();
        write_ppm(at("mine.ppm"), pic);
        std::string reference = at(c.ppm ? c.ppm : "src.ppm");
        if (!c.ppm) {
            ASSERT_TRUE(tool_to_file({"ilbmtoppm", at("in.iff")}, at("theirs.ppm")));
            reference = at("theirs.ppm");
        }
        EXPECT_EQ(differing_pixels(at("mine.ppm"), reference, c.fuzz), 0);
    }
}

TEST_F(IndependentFiles, IlbmMaskPlaneIsSkipped) {
    if (!have_program("ppmtoilbm")) GTEST_SKIP() << "ppmtoilbm is not installed";
    source("few.bmp", 30, 10, k16);
    ASSERT_TRUE(tool_to_file({"bmptopnm", at("few.bmp")}, at("few.ppm")));
    tool({"convert", "-size", "30x10", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 9,9", "-monochrome",
          "pbm:" + at("mask.pbm")});
    ASSERT_TRUE(tool_to_file({"ppmtoilbm", "-maskfile", at("mask.pbm"), "-compress", at("few.ppm")}, at("masked.iff")));
    Pic pic;
    ASSERT_EQ(read_pic(at("masked.iff"), pic), 0) << tmgraphb::last_error();
    write_ppm(at("mine.ppm"), pic);
    EXPECT_EQ(differing_pixels(at("mine.ppm"), at("few.ppm")), 0);
}

TEST_F(IndependentFiles, GemFromPbmtogem) {
    if (!have_program("pbmtogem")) GTEST_SKIP() << "pbmtogem is not installed";
    source("mono.bmp", 61, 33, kMono);
    ASSERT_TRUE(tool_to_file({"bmptopnm", at("mono.bmp")}, at("mono.pbm")));
    ASSERT_TRUE(tool_to_file({"pbmtogem", at("mono.pbm")}, at("in.img")));
    Pic pic;
    ASSERT_EQ(read_pic(at("in.img"), pic), 0) << tmgraphb::last_error();
    EXPECT_EQ(pic.header.bpp, 1);
    write_ppm(at("mine.ppm"), pic);
    EXPECT_EQ(differing_pixels(at("mine.ppm"), at("mono.pbm")), 0);
}

TEST_F(IndependentFiles, BitmapVariants) {
    const std::string src = source("src.bmp", 37, 23, k200);
    const std::string src4 = source("src4.bmp", 37, 23, k16);
    tool({"convert", src, "ppm:" + at("src.ppm")});
    struct Case {
        const char* name;
        std::vector<std::string> make;  // a command writing the variant to its last argument
        const char* reference;
    } cases[] = {
        {"RLE8", {"convert", src, "-compress", "RLE", "BMP3:" + at("v.bmp")}, "src.bmp"},
        {"RLE8 of 16 colours", {"convert", src4, "-compress", "RLE", "BMP3:" + at("v.bmp")}, "src4.bmp"},
        {"OS/2 1.x", {"sh", "-c", "ppmtobmp -os2 \"$0\" > \"$1\"", at("src.ppm"), at("v.bmp")}, "src.bmp"},
        {"V5 header, 32 bits",
         {"convert", src, "-type", "TrueColorAlpha", "-alpha", "on", "BMP:" + at("v.bmp")},
         "src.bmp"},
        {"16 bits", {"convert", src, "-define", "bmp:subtype=RGB555", "BMP:" + at("v.bmp")}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(at("v.bmp"));
        tool(c.make);
        Pic pic;
        ASSERT_EQ(read_pic(at("v.bmp"), pic), 0) << tmgraphb::last_error();
        write_ppm(at("mine.ppm"), pic);
        // 16 bits keep 5 bits a channel: compare with ImageMagick's own reading of the file.
        EXPECT_EQ(differing_pixels(at("mine.ppm"), c.reference ? at(c.reference) : at("v.bmp"), "1%"), 0);
    }
}

// Small files built byte by byte where no tool here writes the variant.
std::string le16(int v) { return {char(v & 255), char(v >> 8 & 255)}; }
std::string le32(uint32_t v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); }
std::string be16(int v) { return {char(v >> 8 & 255), char(v & 255)}; }
std::string be32(uint32_t v) { return be16(int(v >> 16)) + be16(int(v & 0xffff)); }

TEST_F(IndependentFiles, Rle4Bitmap) {
    std::string palette;
    for (int i = 0; i < 16; ++i) palette += std::string(3, char(i * 16)) + '\0';
    // Bottom row: a run of 1,2,1,2,1; top row: five literal pixels 3 to 7 (padded to a
    // word); then the end of the picture.
    const std::string data =
        std::string("\x05\x12\x00\x00", 4) + std::string("\x00\x05\x34\x56\x70\x00", 6) + std::string("\x00\x01", 2);
    std::string bmp = "BM" + le32(uint32_t(54 + 64 + data.size())) + le32(0) + le32(54 + 64) + le32(40) + le32(5) +
                      le32(2) + le16(1) + le16(4) + le32(2) + le32(uint32_t(data.size())) + le32(0) + le32(0) +
                      le32(16) + le32(0) + palette + data;
    write_file(at("r4.bmp"), bmp);
    Pic pic;
    ASSERT_EQ(read_pic(at("r4.bmp"), pic), 0) << tmgraphb::last_error();
    ASSERT_EQ(pic.header.bpp, 4);
    const int top[5] = {3, 4, 5, 6, 7}, bottom[5] = {1, 2, 1, 2, 1};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(pic.rgb(x, 0)[0], top[x] * 16) << x;
        EXPECT_EQ(pic.rgb(x, 1)[0], bottom[x] * 16) << x;
    }
    // Cut before the end marker: refused.
    write_file(at("cut.bmp"), bmp.substr(0, bmp.size() - 4));
    EXPECT_NE(read_pic(at("cut.bmp"), pic), 0);
}

TEST_F(IndependentFiles, ChunkyDeluxePaintPicture) {
    std::string cmap;
    for (int i = 0; i < 8; ++i) cmap += std::string{char(i * 30), char(i * 20), char(i * 10)};
    // Rows of 3 pixels padded to 4 bytes, ByteRun1: a literal row, then a replicated one.
    const std::string body = std::string("\x03\x01\x02\x03\x00", 5) + std::string("\xfd\x05", 2);
    std::string bmhd = be16(3) + be16(2) + be32(0) + std::string("\x08\x00\x01\x00", 4) + be16(0) +
                       std::string("\x01\x01", 2) + be16(3) + be16(2);
    std::string form = "PBM BMHD" + be32(20) + bmhd + "CMAP" + be32(uint32_t(cmap.size())) + cmap + "BODY" +
                       be32(uint32_t(body.size())) + body + '\0';
    write_file(at("chunky.lbm"), "FORM" + be32(uint32_t(form.size())) + form);
    Pic pic;
    ASSERT_EQ(read_pic(at("chunky.lbm"), pic), 0) << tmgraphb::last_error();
    ASSERT_EQ(pic.header.bpp, 8);
    EXPECT_EQ(pic.rgb(0, 0), (std::array<int, 3>{30, 20, 10}));
    EXPECT_EQ(pic.rgb(2, 0), (std::array<int, 3>{90, 60, 30}));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pic.rgb(x, 1), (std::array<int, 3>{150, 100, 50}));
}

TEST_F(IndependentFiles, TopDownBitmapIsReadTheRightWayUp) {
    const std::string src = source("src.bmp", 9, 5, kTrue);
    std::string bytes = read_file(src);
    // Negative height, rows reversed.
    uint32_t off = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    int h = 5, stride = ((9 * 24 + 31) / 32) * 4;
    std::string flipped = bytes.substr(0, off);
    for (int y = h - 1; y >= 0; --y) flipped += bytes.substr(off + size_t(y * stride), size_t(stride));
    int32_t negative = -h;
    std::memcpy(flipped.data() + 22, &negative, 4);
    write_file(at("topdown.bmp"), flipped);
    Pic pic;
    ASSERT_EQ(read_pic(at("topdown.bmp"), pic), 0);
    write_ppm(at("mine.ppm"), pic);
    EXPECT_EQ(differing_pixels(at("mine.ppm"), src), 0);
}

TEST_F(IndependentFiles, OnePixelWideOneBitPictureHasFourByteRows) {
    tool({"convert", "-size", "1x7", "pattern:gray50", "-monochrome", "BMP3:" + at("thin.bmp")});
    Pic pic;
    ASSERT_EQ(read_pic(at("thin.bmp"), pic), 0);
    ASSERT_EQ(pic.header.w, 1);
    ASSERT_EQ(pic.header.bpp, 1);
    EXPECT_EQ(pic.stride(), 4);
    for (const char* ext : {"iff", "img", "bmp"}) {
        SCOPED_TRACE(ext);
        const std::string out = at(std::string("thin.") + ext);
        ASSERT_EQ(write_pic(out, pic), 0);
        Pic back;
        ASSERT_EQ(read_pic(out, back), 0);
        EXPECT_EQ(back.data.size(), 7u * 4u);
        for (int y = 0; y < 7; ++y) EXPECT_EQ(back.rgb(0, y), pic.rgb(0, y)) << y;
    }
}

TEST_F(IndependentFiles, KipsWritesItsPaletteFileBeside) {
    const std::string src = source("src.bmp", 12, 12, k200);
    Pic pic;
    ASSERT_EQ(read_pic(src, pic), 0);
    ASSERT_EQ(write_pic(at("k.kps"), pic), 0);
    EXPECT_EQ(fs::file_size(at("k.pal")), 768u);
    EXPECT_EQ(read_file(at("k.kps")).substr(0, 8), "DFIMAG00");
    fs::remove(at("k.pal"));
    Pic back;
    EXPECT_NE(read_pic(at("k.kps"), back), 0) << "a KIPS picture without its palette must not be read";
}

TEST_F(IndependentFiles, IaxHeightFollowsTheWidthOption) {
    write_file(at("g.iax"), std::string(512 * 3, '\x40'));
    Pic pic;
    ASSERT_EQ(read_pic(at("g.iax"), pic), 0);
    EXPECT_EQ(pic.header.w, 512);
    EXPECT_EQ(pic.header.h, 3);
    EXPECT_NE(read_pic(at("g.iax"), pic, "width=500"), 0) << "not a whole number of rows";
    ASSERT_EQ(read_pic(at("g.iax"), pic, "width=256"), 0);
    EXPECT_EQ(pic.header.h, 6);
}

TEST_F(IndependentFiles, DepthsATypeCannotWriteAreRefused) {
    const std::string src = source("src.bmp", 8, 8, kTrue);
    Pic pic;
    ASSERT_EQ(read_pic(src, pic), 0);
    for (const char* ext : {"kps", "iax", "img"}) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(write_pic(at(std::string("x.") + ext), pic), tmgraphb::kGbmErrNotSupported);
    }
    int ft = 0;
    EXPECT_NE(tmgraphb::gbm_guess_filetype(at("x.png").c_str(), &ft), 0);
    EXPECT_NE(tmgraphb::gbm_guess_filetype("noextension", &ft), 0);
    EXPECT_EQ(tmgraphb::gbm_guess_filetype("/a.b/UPPER.LBM", &ft), 0);
}

}  // namespace
}  // namespace bmptest
