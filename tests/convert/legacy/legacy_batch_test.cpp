// Whole batches through the driver on the real companions: every source Tmgraphc or Tmhpgl
// pre-converts reaches the imaging library's targets, a picture reaches every target of
// Tmgraphc, Tmrle and Tmhdf, HDF sources give their pictures; each target read back by an
// independent reader. A converter program that hangs fails its file only.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/batch/driver.h"
#include "convert/routes/route_chain.h"
#include "legacy_tools.h"
#include "tests/support/written.h"
#include "misc_builders.h"
#include "readonly_fixtures.h"
#include "scripted_host.h"
#include "tmgraphc/tmgraphc.h"

namespace tram {
namespace {

using namespace legacytest;
using tram::test::written;

// TargetList rows of the image list.
struct Row {
    int index;
    const char* item;
};
constexpr Row kBmpRow{4, "BMP"}, kPngRow{49, "PNG"}, kPbmRow{36, "PBM"}, kRleRow{61, "RLE"}, kRlaRow{60, "RLA"},
    kHdfRow{17, "HDF"};

class LegacyBatch : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("convert", "identify", "pi1toppm", "hp2xx", "pnmtorle", "jpeg2hdf");
        dir_ = fresh_dir("batch");
        out_ = dir_ / "out";
        fs::create_directories(out_);
        settings_.png.color = settings_.gif.color = 0xFFFFFFFF;  // no transparent colour
        settings_.jpeg.quality = 90;
        settings_.hpgl.dpi = 150;
    }
    BatchResult run(const std::vector<std::string>& sources, Row row) {
        state_.selection.paths = sources;
        host_.list = {TargetKind::Image, row.index, row.item};
        return convert_batch(state_, settings_, host_, "", out_.string());
    }
    FileOutcome convert(const std::string& source, Row row) {
        BatchResult r = run({source}, row);
        EXPECT_EQ(r.files.size(), 1u);
        return r.files.empty() ? FileOutcome{} : r.files[0];
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    // The source to HDF, and the HDF's one picture back through Tmhdf as the BMP target
    // chosen, "<base>.bmp" in the target folder.
    void expect_hdf_round_trip(const std::string& source, const std::string& jpegSize) {
        FileOutcome hdf = convert(source, kHdfRow);
        ASSERT_EQ(hdf.status, FileStatus::Written) << hdf.reason;
        EXPECT_EQ(read_bytes(hdf.target).substr(0, 4), "\x0e\x03\x13\x01");
        FileOutcome back = convert(hdf.target, kBmpRow);
        ASSERT_EQ(back.status, FileStatus::Written) << back.reason;
        EXPECT_EQ(identify(out_ / (fs::path(source).stem().string() + ".bmp")), "BMP " + jpegSize);
    }
    fs::path dir_, out_;
    BatchState state_;
    Settings settings_;
    test::ScriptedHost host_;
};

const Pattern kFour = blocks({kBlack, kWhite, kRed, kBlue});

// Sources made in the test by the companion's writers (their read-back is Tmgraphc's own
// test), then converted by the batch to PNG and read by ImageMagick.
struct LegacySource {
    const char* ext;
    char kind;
    int width, height;  // of the picture made, and of the PNG expected
};
constexpr LegacySource kSources[] = {
    {"cmu", '4', 64, 40},   {"mac", '4', 576, 720}, {"pi3", '4', 640, 400}, {"atk", '4', 64, 40},
    {"pdb", '4', 160, 160}, {"fac", '5', 64, 40},   {"hf", '5', 64, 64},    {"pi1", '6', 320, 200},
    {"spu", '6', 320, 200}, {"koa", '6', 320, 200},
};

TEST_F(LegacyBatch, EveryLegacySourceBecomesAPng) {
    for (const LegacySource& s : kSources) {
        SCOPED_TRACE(s.ext);
        const char* pnm = s.kind == '4' ? "pbm" : s.kind == '5' ? "pgm" : "ppm";
        const std::string made = at(std::string("made-") + s.ext + "." + pnm);
        const std::string source = at(std::string("pic-") + s.ext + "." + s.ext);
        write_pnm(made, s.width, s.height, s.kind, kFour);
        ASSERT_TRUE(written(tmgraphc::convert(made.c_str(), source.c_str())));
        FileOutcome o = convert(source, kPngRow);
        ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
        EXPECT_EQ(identify(o.target), "PNG " + std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    // ".411" goes to a BMP first.
    write_bytes(at("cam.411"), std::string(64 * 48 * 3 / 2, '\x80'));
    FileOutcome o = convert(at("cam.411"), kPngRow);
    ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
    EXPECT_EQ(identify(o.target), "PNG 64x48");
}

// Read-only sources that nothing here writes, built from their descriptions, in one batch
// with a truncated file of each: the good ones become PNGs, the cut ones fail alone.
TEST_F(LegacyBatch, SlidesAndCompressedSpectrumPicturesBecomePngs) {
    LEGACY_REQUIRE("sldtoppm", "spctoppm");
    const std::string lines = slide::header(64, 32) + slide::colour(1) + slide::vector(0, 5, 63, 5) + slide::end();
    const std::string bands = spc::two_bands(120);
    write_bytes(at("lines.sld"), lines);
    write_bytes(at("bands.spc"), bands);
    write_bytes(at("cut.sld"), lines.substr(0, 36));
    write_bytes(at("cut.spc"), bands.substr(0, 5000));
    BatchResult r = run({at("lines.sld"), at("bands.spc"), at("cut.sld"), at("cut.spc")}, kPngRow);
    ASSERT_EQ(r.files.size(), 4u);

    ASSERT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    EXPECT_EQ(identify(r.files[0].target), "PNG 64x32");
    EXPECT_TRUE(rgb_of(r.files[0].target) == expected_rgb(64, 32, [](int, int y) { return y == 26 ? kRed : kBlack; }))
        << "the slide's line differs";
    ASSERT_EQ(r.files[1].status, FileStatus::Written) << r.files[1].reason;
    EXPECT_EQ(identify(r.files[1].target), "PNG 320x200");
    EXPECT_TRUE(rgb_of(r.files[1].target) ==
                expected_rgb(320, 200, [](int, int y) { return y == 0    ? kBlack
                                                               : y < 120 ? kRed
                                                                         : kBlue; }))
        << "the Spectrum bands differ";

    for (size_t i : {2u, 3u}) {
        SCOPED_TRACE(r.files[i].source);
        EXPECT_EQ(r.files[i].status, FileStatus::NotWritten);
        EXPECT_NE(r.files[i].reason.find(i == 2 ? "sldtoppm" : "spctoppm"), std::string::npos) << r.files[i].reason;
    }
    ASSERT_EQ(host_.summaries.size(), 1u);
    ASSERT_EQ(host_.summaries[0].size(), 2u);
    EXPECT_EQ(host_.summaries[0][0].source, at("cut.sld"));
    EXPECT_EQ(host_.summaries[0][1].source, at("cut.spc"));
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(out_)) written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"bands.png", "lines.png"}));
}

// .doo holds the C64 Doodle or the Atari ST one (a 640 × 400 screen of 32000 bytes): the
// size decides. A Koala picture with another load address and a tail of its disk block.
TEST_F(LegacyBatch, BothDoodlesAndAKoalaOfAnotherLoadAddressBecomePngs) {
    write_bytes(at("c64.doo"), std::string("\x00\x5c", 2) + std::string(1024 + 8192, '\x10'));
    std::string st(32000, '\0');
    st.replace(0, 80 * 10, 80 * 10, '\xFF');  // ten black lines on white
    write_bytes(at("st.doo"), st);
    write_pnm(at("made.ppm"), 320, 200, '6', kFour);
    ASSERT_TRUE(written(tmgraphc::convert(at("made.ppm").c_str(), at("made.koa").c_str())));
    std::string koala = read_bytes(at("made.koa"));
    koala[1] = '\x44';
    write_bytes(at("other.koa"), koala + std::string(15, '\0'));
    BatchResult r = run({at("c64.doo"), at("st.doo"), at("other.koa")}, kPngRow);
    ASSERT_EQ(r.files.size(), 3u);
    const char* sizes[] = {"PNG 320x200", "PNG 640x400", "PNG 320x200"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(r.files[i].source);
        ASSERT_EQ(r.files[i].status, FileStatus::Written) << r.files[i].reason;
        EXPECT_EQ(identify(r.files[i].target), sizes[i]);
    }
    EXPECT_TRUE(rgb_of(r.files[1].target) ==
                expected_rgb(640, 400, [](int, int y) { return y < 10 ? kBlack : kWhite; }))
        << "the ST screen differs";
}

TEST_F(LegacyBatch, LegacySourcesMakeOneSingleTarget) {
    write_pnm(at("a.ppm"), 320, 200, '6', kFour);
    write_pnm(at("b.ppm"), 320, 200, '6', blocks({kWhite, kRed}));
    ASSERT_TRUE(written(tmgraphc::convert(at("a.ppm").c_str(), at("a.pi1").c_str())));
    ASSERT_TRUE(written(tmgraphc::convert(at("b.ppm").c_str(), at("b.pi1").c_str())));
    ASSERT_EQ(tool({"convert", "-size", "320x200", "xc:blue", at("c.png")}).status, 0);
    state_.singleTarget = true;
    state_.selection.paths = {at("a.pi1"), at("c.png"), at("b.pi1")};
    host_.list = {TargetKind::Image, 15, "GIF"};
    BatchResult r = convert_batch(state_, settings_, host_, "film", out_.string());
    ASSERT_FALSE(r.files.empty());
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    ToolRun frames = tool({"identify", "-format", "%wx%h\n", (out_ / "film.gif").string()});
    EXPECT_EQ(frames.out, "320x200\n320x200\n320x200\n");
    EXPECT_TRUE(host_.messages.empty()) << host_.messages[0].text;
}

TEST_F(LegacyBatch, AnHpglDrawingBecomesAPictureOfItsSizeAtTheResolution) {
    write_bytes(at("plot.hgl"), "IN;SP1;PU0,0;PD2032,0,2032,1016,0,1016,0,0;PU;SP0;");  // 2 × 1 inches
    for (Row row : {kPngRow, kPbmRow}) {
        SCOPED_TRACE(row.item);
        FileOutcome o = convert(at("plot.hgl"), row);
        ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
        int w = 0, h = 0;
        std::sscanf(identify(o.target).c_str(), "%*s %dx%d", &w, &h);
        EXPECT_NEAR(w, 300, 16);
        EXPECT_NEAR(h, 150, 16);
    }
}

TEST_F(LegacyBatch, HpglToRleWithResolutionZeroDrawsAt300AndKeepsIt) {
    settings_.hpgl.dpi = 0;
    write_bytes(at("inch.plt"), "IN;SP1;PU0,0;PD1016,0,1016,1016,0,1016,0,0;PU;SP0;");
    FileOutcome o = convert(at("inch.plt"), kRleRow);
    ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
    EXPECT_EQ(settings_.hpgl.dpi, 300u);
    int w = 0;
    std::sscanf(identify(o.target).c_str(), "RLE %dx", &w);
    EXPECT_NEAR(w, 300, 16);
}

// Targets of Tmgraphc, and how each is read back.
struct GraphcTargetRow {
    Row row;
    const char* ext;
    const char* readBack;  // a netpbm reader of the format, or "" when none
    int width, height;     // what the reader gives
};
constexpr GraphcTargetRow kGraphcTargets[] = {
    {{0, "ATK"}, "atk", "atktopbm", 64, 40},
    {{5, "CMU"}, "cmu", "cmuwmtopbm", 64, 40},
    {{11, "FAC"}, "fac", "fstopgm", 64, 40},
    {{27, "MAC"}, "mac", "macptopbm", 576, 720},
    {{28, "MGR"}, "mgr", "mgrtopbm", 64, 40},
    {{34, "NEO"}, "neo", "neotoppm", 320, 200},
    {{41, "PDB"}, "pdb", "pdbimgtopam", 160, 160},
    {{44, "PI1"}, "pi1", "pi1toppm", 320, 200},
    {{45, "PI3"}, "pi3", "pi3topbm", 640, 400},
    {{69, "SPU"}, "spu", "sputoppm", 320, 200},
    {{10, "EPSON"}, "epson", "", 0, 0},
    {{66, "SIX"}, "six", "", 0, 0},
    {{84, "YUV - Abekas YUV"}, "yuv", "", 0, 0},
    {{47, "PIX"}, "pix", "", 0, 0},
    {{80, "WRL"}, "wrl", "", 0, 0},
};

TEST_F(LegacyBatch, APictureReachesEveryTmgraphcTarget) {
    write_pnm(at("pic.ppm"), 64, 40, '6', kFour);
    ASSERT_EQ(tool({"convert", at("pic.ppm"), at("pic.png")}).status, 0);
    for (const GraphcTargetRow& t : kGraphcTargets) {
        SCOPED_TRACE(t.ext);
        FileOutcome o = convert(at("pic.png"), t.row);
        ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
        ASSERT_EQ(o.target, (out_ / (std::string("pic.") + t.ext)).string());
        ASSERT_GT(fs::file_size(o.target), 0u);
        if (!*t.readBack) continue;
        ToolRun r = tool({t.readBack}, o.target);
        ASSERT_EQ(r.status, 0) << r.err;
        write_bytes(at("read.pam"), r.out);
        ToolRun id = tool({"identify", "-format", "%wx%h", at("read.pam")});
        EXPECT_EQ(id.out, std::to_string(t.width) + "x" + std::to_string(t.height));
    }
    // The size and colours a target's intermediate needed held for it alone: a PPM
    // converted next keeps the picture's own size.
    EXPECT_EQ(state_.overrides.ppmSize, "");
    EXPECT_EQ(state_.overrides.ppmColours, 0);
    FileOutcome ppm = convert(at("pic.png"), {52, "PPM"});
    ASSERT_EQ(ppm.status, FileStatus::Written) << ppm.reason;
    EXPECT_EQ(identify(ppm.target), "PPM 64x40");
}

TEST_F(LegacyBatch, TargetsNotBuiltOrNotReachedSayWhy) {
    write_pnm(at("pic.ppm"), 64, 40, '6', kFour);
    // VBM is written now (by Tmgraphc): a version 3 bitmap of the picture's size.
    FileOutcome vbm = convert(at("pic.ppm"), {73, "VBM"});
    ASSERT_EQ(vbm.status, FileStatus::Written) << vbm.reason;
    EXPECT_EQ(read_bytes(vbm.target).substr(0, 8), std::string("BM\xCB\x03\x00\x40\x00\x28", 8));
    // A source Tmgraphc pre-converts reaches only some of its targets.
    ASSERT_TRUE(written(tmgraphc::convert(at("pic.ppm").c_str(), at("pic.pi1").c_str())));
    FileOutcome cmu = convert(at("pic.pi1"), {5, "CMU"});
    EXPECT_EQ(cmu.status, FileStatus::NotWritten);
    EXPECT_NE(cmu.reason.find("not converted to CMU"), std::string::npos) << cmu.reason;
    EXPECT_FALSE(fs::exists(out_ / "pic.cmu"));
    // ... and atk takes the pre-converted picture as it is.
    FileOutcome atk = convert(at("pic.pi1"), {0, "ATK"});
    EXPECT_EQ(atk.status, FileStatus::Written) << atk.reason;
    EXPECT_EQ(tool({"atktopbm"}, atk.target).status, 0);
}

TEST_F(LegacyBatch, RleAndRlaTargets) {
    write_pnm(at("pic.ppm"), 64, 40, '6', kFour);
    FileOutcome rle = convert(at("pic.ppm"), kRleRow);
    ASSERT_EQ(rle.status, FileStatus::Written) << rle.reason;
    ToolRun back = tool({"rletopnm"}, rle.target);
    ASSERT_EQ(back.status, 0);
    write_bytes(at("back.ppm"), back.out);
    // Every colour is kept.
    EXPECT_TRUE(rgb_of(at("back.ppm")) == expected_rgb(64, 40, kFour));
    FileOutcome rla = convert(at("pic.ppm"), kRlaRow);
    ASSERT_EQ(rla.status, FileStatus::Written) << rla.reason;
    EXPECT_EQ(state_.overrides.ppmColours, 0);
    if (have("gm")) {
        EXPECT_TRUE(rgb_of(rla.target, true) == expected_rgb(64, 40, kFour));
    }
}

TEST_F(LegacyBatch, HdfThereAndBack) {
    ASSERT_EQ(tool({"convert", "-size", "64x40", "gradient:red-blue", at("photo.png")}).status, 0);
    expect_hdf_round_trip(at("photo.png"), "64x40");
    EXPECT_FALSE(fs::exists(out_ / "photo0000.bmp"));
    write_bytes(at("broken.hdf"), "no HDF here");
    FileOutcome broken = convert(at("broken.hdf"), kBmpRow);
    EXPECT_EQ(broken.status, FileStatus::NotWritten);
    EXPECT_NE(broken.reason.find("the file is damaged or truncated"), std::string::npos) << broken.reason;
}

TEST_F(LegacyBatch, EveryPageOfAPdfBecomesItsOwnHdf) {
    LEGACY_REQUIRE("gs");
    write_bytes(at("pages.ps"),
                "%!PS\n<< /PageSize [64 40] >> setpagedevice\n"
                "1 0 0 setrgbcolor 0 0 64 40 rectfill showpage\n"
                "0 0 1 setrgbcolor 0 0 64 40 rectfill showpage\n");
    ASSERT_EQ(tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + at("pages.pdf"), at("pages.ps")})
                  .status,
              0);
    write_bytes(out_ / "pages0007.jpg", "an older file of the folder");
    FileOutcome o = convert(at("pages.pdf"), kHdfRow);
    ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
    for (const char* page : {"pages0000", "pages0001"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(read_bytes(out_ / (std::string(page) + ".hdf")).substr(0, 4), "\x0e\x03\x13\x01");
        EXPECT_FALSE(fs::exists(out_ / (std::string(page) + ".jpg")));
    }
    // An older JPEG of the same name pattern is neither converted nor removed.
    EXPECT_TRUE(fs::exists(out_ / "pages0007.jpg"));
    EXPECT_FALSE(fs::exists(out_ / "pages0007.hdf"));
}

TEST_F(LegacyBatch, TmmiscSourcesAndMetafilesReachTheTmgraphcRleAndHdfChains) {
    LEGACY_REQUIRE("rletopnm");
    // An Atari NEOchrome screen of colour 1 (red) everywhere, and a metafile whose left
    // half is red on white: Tmmisc and the metafile renderer make pictures of them.
    std::string neo(4, '\0');
    for (int i = 0; i < 16; ++i) neo += std::string{char(i == 1 ? 0x07 : 0), '\0'};
    neo.resize(128, '\0');
    std::string screen(32000, '\0');
    for (size_t g = 0; g < screen.size(); g += 8) screen[g] = screen[g + 1] = char(0xFF);
    write_bytes(at("atari.neo"), neo + screen);
    write_bytes(at("card.emf"), misctest::red_left_half_emf(79, 39));

    FileOutcome mac = convert(at("atari.neo"), {27, "MAC"});
    ASSERT_EQ(mac.status, FileStatus::Written) << mac.reason;
    ToolRun back = tool({"macptopbm"}, mac.target);
    ASSERT_EQ(back.status, 0) << back.err;
    write_bytes(at("mac.pbm"), back.out);
    EXPECT_EQ(identify(at("mac.pbm")), "PBM 576x720");

    FileOutcome rle = convert(at("card.emf"), kRleRow);
    ASSERT_EQ(rle.status, FileStatus::Written) << rle.reason;
    back = tool({"rletopnm"}, rle.target);
    ASSERT_EQ(back.status, 0) << back.err;
    write_bytes(at("card.ppm"), back.out);
    EXPECT_EQ(identify(at("card.ppm")), "PPM 80x40");
    // Sixteen colours for RLA and RLE: red stays red, white may come out a shade off.
    EXPECT_EQ(misctest::pixel(at("card.ppm"), 10, 20), "255,0,0");
    int r = 0, g = 0, b = 0;
    std::sscanf(misctest::pixel(at("card.ppm"), 70, 20).c_str(), "%d,%d,%d", &r, &g, &b);
    EXPECT_GE(std::min({r, g, b}), 240) << r << "," << g << "," << b;

    expect_hdf_round_trip(at("atari.neo"), "320x200");

    // Animations have no chain to these targets, and say so.
    write_bytes(at("spin.flc"), misctest::flc_file(0xAF12, 0, 16, 8, {}));
    FileOutcome flc = convert(at("spin.flc"), kRleRow);
    EXPECT_EQ(flc.status, FileStatus::NotWritten);
    EXPECT_NE(flc.reason.find("animations"), std::string::npos) << flc.reason;
    EXPECT_TRUE(host_.messages.empty()) << host_.messages[0].text;
}

TEST_F(LegacyBatch, AHangingProgramFailsItsFileAndTheBatchGoesOn) {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    write_bytes(bin / "pi1toppm", "#!/bin/sh\nsleep 30\n");
    fs::permissions(bin / "pi1toppm", fs::perms::owner_all);
    write_pnm(at("a.ppm"), 320, 200, '6', kFour);
    ASSERT_TRUE(written(tmgraphc::convert(at("a.ppm").c_str(), at("hang.pi1").c_str())));
    ASSERT_TRUE(written(tmgraphc::convert(at("a.ppm").c_str(), at("fine.cmu").c_str())));
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    tmgraphc::set_time_limit(500);
    BatchResult r = run({at("hang.pi1"), at("fine.cmu")}, kPngRow);
    tmgraphc::set_time_limit(0);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
    EXPECT_NE(r.files[0].reason.find("pi1toppm did not finish in time"), std::string::npos) << r.files[0].reason;
    EXPECT_FALSE(fs::exists(out_ / "hang.png"));
    EXPECT_EQ(r.files[1].status, FileStatus::Written) << r.files[1].reason;
    EXPECT_EQ(identify(out_ / "fine.png"), "PNG 320x200");
    ASSERT_EQ(host_.summaries.size(), 1u);
    ASSERT_EQ(host_.summaries[0].size(), 1u);
    EXPECT_EQ(host_.summaries[0][0].source, at("hang.pi1"));
}

}  // namespace
}  // namespace tram
