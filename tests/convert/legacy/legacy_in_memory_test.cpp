// Legacy sources handed to the imaging route in memory: Tmgraphc's decode gives the pixels
// its netpbm file of the same kind would hold, the route writes the target from them without
// a work file, and what arrives is the source's picture as netpbm's own reader decodes it.
#include <gtest/gtest.h>

#include "convert/routes/picture_pipeline.h"
#include "convert/routes/route_bitmap.h"
#include "convert/routes/route_chain.h"
#include "convert/routes/route_misc.h"
#include "legacy_tools.h"
#include "misc_builders.h"
#include "scripted_host.h"
#include "tests/support/written.h"
#include "tmgraphc/tmgraphc.h"
#include "tmmisc/tmmisc.h"

namespace tram {
namespace {

using namespace legacytest;
using tram::test::written;

const Pattern kFour = blocks({kBlack, kWhite, kRed, grey(90)});

struct Source {
    const char* ext;
    FormatId id;
    char kind;           // of the netpbm picture the source is made from
    const char* reader;  // netpbm's reader of the format
    tmgraphc::PixelKind decodedAs;
    const char* pivot;  // the netpbm file legacyPicture writes for that kind
};
constexpr Source kSources[] = {
    {"cmu", FormatId::Cmu, '4', "cmuwmtopbm", tmgraphc::PixelKind::Bit, "pbm"},
    {"fac", FormatId::Fac, '5', "fstopgm", tmgraphc::PixelKind::Grey, "pgm"},
    {"pi1", FormatId::Pi1, '6', "pi1toppm", tmgraphc::PixelKind::Colour, "ppm"},
};

class LegacyInMemory : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("convert", "identify", "cmuwmtopbm", "fstopgm", "pi1toppm", "atktopbm", "pamdepth");
        dir_ = fresh_dir("in-memory");
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "out");
        state_.tempFolder = (dir_ / "tmp").string() + "/";
        state_.workA = state_.tempFolder + "fl1.bmp";
        state_.workB = state_.tempFolder + "fl2.bmp";
        settings_.png.color = 0xFFFFFFFF;
        host_.createProgress(ProgressBars::One, 1);
        begin_picture_file();
    }
    // A source of the format, made by Tmgraphc from a picture of the kind.
    std::string make(const Source& s, int w, int h) {
        const char* pnm = s.kind == '4' ? "pbm" : s.kind == '5' ? "pgm" : "ppm";
        const std::string made = (dir_ / (std::string("made-") + s.ext + "." + pnm)).string();
        const std::string source = (dir_ / (std::string("pic.") + s.ext)).string();
        write_pnm(made, w, h, s.kind, kFour);
        EXPECT_TRUE(written(tmgraphc::convert(made, source)));
        return source;
    }
    BatchFile file(const std::string& source, FormatId id, const std::string& target, FormatCode targetCode) {
        BatchFile f;
        f.currentSource = f.displaySource = source;
        f.sourceRoute = SourceRoute::Graph;
        f.sourceCode = state_.sourceCode = source_code(id);
        f.target = (dir_ / "out" / target).string();
        f.targetFolder = (dir_ / "out").string();
        state_.targetCode = targetCode;
        return f;
    }
    std::vector<std::string> work_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "tmp")) names.push_back(e.path().filename().string());
        return names;
    }
    // The source as netpbm's reader decodes it, as 8-bit RGB. Its samples are brought to
    // 255 levels by netpbm too (pamdepth rounds; ImageMagick 6 reading a maxval of 7 does not).
    std::string netpbm_rgb(const Source& s, const std::string& source) {
        const ToolRun r = tool({s.reader, source});
        EXPECT_EQ(r.status, 0) << s.reader << ": " << r.err;
        const fs::path decoded = dir_ / (std::string("netpbm-") + s.ext + ".pnm");
        write_bytes(decoded, r.out);
        if (s.kind == '4') return rgb_of(decoded);
        const ToolRun deep = tool({"pamdepth", "255", decoded.string()});
        EXPECT_EQ(deep.status, 0) << "pamdepth: " << deep.err;
        write_bytes(decoded, deep.out);
        return rgb_of(decoded);
    }
    fs::path dir_;
    BatchState state_;
    Settings settings_;
    test::ScriptedHost host_;
};

// The decoded pixels are those of the netpbm file legacyPicture writes, for every kind.
TEST_F(LegacyInMemory, DecodeGivesThePixelsOfTheNetpbmFileOfItsKind) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.ext);
        const std::string source = make(s, 320, 200);
        const std::string pivot = (dir_ / (std::string("pivot.") + s.pivot)).string();
        ASSERT_TRUE(written(tmgraphc::convert(source, pivot)));
        const DecodeResult got = tmgraphc::decode(source, s.decodedAs);
        ASSERT_TRUE(got) << got.error;
        const DecodedPicture& p = *got.picture;
        ASSERT_TRUE(p.valid());
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 200);
        EXPECT_EQ(p.channels, s.decodedAs == tmgraphc::PixelKind::Colour ? 3 : 1);
        EXPECT_EQ(p.depth, s.decodedAs == tmgraphc::PixelKind::Bit ? 1 : 8);
        std::string rgb;
        for (std::size_t i = 0; i < p.pixels.size(); i += std::size_t(p.channels))
            for (int c = 0; c < 3; ++c) rgb += char(p.pixels[i + (p.channels == 3 ? std::size_t(c) : 0)]);
        EXPECT_TRUE(rgb == rgb_of(pivot)) << "the decoded pixels differ from " << pivot;
    }
}

TEST_F(LegacyInMemory, DecodeOfABadSourceSaysWhy) {
    write_bytes(dir_ / "cut.pi1", std::string("\0\0", 2));
    const DecodeResult cut = tmgraphc::decode((dir_ / "cut.pi1").string(), tmgraphc::PixelKind::Colour);
    EXPECT_FALSE(cut);
    EXPECT_FALSE(cut.error.empty());
    const DecodeResult unknown = tmgraphc::decode((dir_ / "x.zzq").string(), tmgraphc::PixelKind::Colour);
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.error.find(".zzq"), std::string::npos) << unknown.error;
}

// To an imaging target, and to the imaging route's intermediate of a Tmrle target: no
// netpbm work file in the work folder, and the target holds netpbm's reading of the source.
TEST_F(LegacyInMemory, NoWorkFileAndTheSourcesPixelsArrive) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.ext);
        const std::string source = make(s, 320, 200);
        BatchFile f = file(source, s.id, std::string("pic-") + s.ext + ".png", target_code(FormatId::Png));
        const RouteOutcome o = legacy_source_route(real_chain_companions())(state_, settings_, host_, f);
        ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
        EXPECT_EQ(work_files(), std::vector<std::string>{});
        EXPECT_EQ(identify(f.target), "PNG 320x200");
        EXPECT_TRUE(rgb_of(f.target) == netpbm_rgb(s, source)) << "the PNG differs from " << s.reader;
        begin_picture_file();
    }
    const std::string source = make(kSources[2], 320, 200);
    BatchFile f = file(source, FormatId::Pi1, "pic.rle", target_code(FormatId::Rle));
    const RouteOutcome o = rle_target_route(real_chain_companions())(state_, settings_, host_, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    for (const std::string& name : work_files()) EXPECT_NE(name, "fl1.PPM");
    EXPECT_TRUE(rgb_of(f.target) == netpbm_rgb(kSources[2], source)) << "the RLE differs from pi1toppm";
}

// Tmgraphc's direct call reads the pre-converted picture as a file: that one is still written.
TEST_F(LegacyInMemory, ADirectTmgraphcTargetStillGetsItsFile) {
    const std::string source = make(kSources[0], 64, 40);
    BatchFile f = file(source, FormatId::Cmu, "pic.atk", target_code(FormatId::Atk));
    const RouteOutcome o = tmgraphc_target_route(real_chain_companions())(state_, settings_, host_, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    const ToolRun back = tool({"atktopbm", f.target});
    ASSERT_EQ(back.status, 0) << back.err;
    write_bytes(dir_ / "back.pbm", back.out);
    EXPECT_TRUE(rgb_of(dir_ / "back.pbm") == netpbm_rgb(kSources[0], source));
}

// Tmmisc's own decoders: every Spectrum snapshot shows the screen it was made from, and an
// Alice Soft picture the BMP it was written from; no BMP work file is written for either.
TEST_F(LegacyInMemory, SnapshotsAndAliceSoftPicturesArriveWithoutAWorkFile) {
    write_bytes(dir_ / "a.tap", misctest::test_tape(misctest::test_screen()));
    const std::string tap = (dir_ / "a.tap").string(), scr = (dir_ / "a.scr").string(), prg = (dir_ / "a.prg").string();
    ASSERT_TRUE(written(tmmisc::convert(tap, scr)));
    ASSERT_TRUE(written(tmmisc::convert(scr, prg)));
    std::string screen;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            std::string rgb = misctest::test_screen_colour(x, y) + ",";
            for (std::size_t at; (at = rgb.find(',')) != std::string::npos; rgb.erase(0, at + 1))
                screen += char(std::stoi(rgb.substr(0, at)));
        }
    const struct {
        const char* ext;
        FormatId id;
    } snapshots[] = {{"sna", FormatId::Sna},
                     {"z80", FormatId::Z80},
                     {"zx", FormatId::Zx},
                     {"sp", FormatId::Sp},
                     {"sit", FormatId::Sit}};
    for (const auto& s : snapshots) {
        SCOPED_TRACE(s.ext);
        const std::string snapshot = (dir_ / (std::string("game.") + s.ext)).string();
        ASSERT_TRUE(written(tmmisc::convert(prg, snapshot)));
        BatchFile f = file(snapshot, s.id, std::string("game-") + s.ext + ".png", target_code(FormatId::Png));
        f.sourceRoute = SourceRoute::Misc;
        const RouteOutcome o = route_misc_source(state_, settings_, host_, f);
        ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
        EXPECT_EQ(work_files(), std::vector<std::string>{});
        EXPECT_EQ(identify(f.target), "PNG 256x192");
        EXPECT_TRUE(rgb_of(f.target) == screen) << "the PNG is not the snapshot's screen";
        begin_picture_file();
    }

    write_pnm(dir_ / "four.ppm", 40, 24, '6', kFour);
    ASSERT_EQ(tool({"convert", (dir_ / "four.ppm").string(), (dir_ / "four.bmp").string()}).status, 0);
    const std::string pms = (dir_ / "four.pms").string();
    ASSERT_TRUE(written(tmmisc::convert((dir_ / "four.bmp").string(), pms)));
    BatchFile f = file(pms, FormatId::Pms, "four.png", target_code(FormatId::Png));
    f.sourceRoute = SourceRoute::Misc;
    const RouteOutcome o = route_misc_source(state_, settings_, host_, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(work_files(), std::vector<std::string>{});
    EXPECT_TRUE(rgb_of(f.target) == rgb_of(dir_ / "four.ppm")) << "the PNG is not the Alice Soft picture";

    // A cut snapshot fails as it did through the work file.
    write_bytes(dir_ / "cut.sna", std::string(100, '\0'));
    BatchFile cut = file((dir_ / "cut.sna").string(), FormatId::Sna, "cut.png", target_code(FormatId::Png));
    cut.sourceRoute = SourceRoute::Misc;
    const RouteOutcome failed = route_misc_source(state_, settings_, host_, cut);
    EXPECT_EQ(failed.status, RouteStatus::NotWritten);
    EXPECT_NE(failed.reason.find("cannot be decoded"), std::string::npos) << failed.reason;
    EXPECT_FALSE(fs::exists(cut.target));
}

// The bitmap library's pictures on their way to Tmrle and to a Spectrum screen: no BMP work
// file is made of the source, and the RLE holds the source's pixels.
TEST_F(LegacyInMemory, BitmapLibrarySourcesReachTheChainsInMemory) {
    LEGACY_REQUIRE("pnmtorle", "rletopnm");
    write_pnm(dir_ / "four.ppm", 64, 40, '6', kFour);
    ASSERT_EQ(tool({"convert", (dir_ / "four.ppm").string(), (dir_ / "four.bmp").string()}).status, 0);
    const std::string iff = (dir_ / "four.iff").string();
    std::string why;
    ASSERT_TRUE(bitmap_convert(target_code(FormatId::Iff), settings_, (dir_ / "four.bmp").string(), iff, &why)) << why;

    BatchFile f = file(iff, FormatId::Iff, "four.rle", target_code(FormatId::Rle));
    f.sourceRoute = SourceRoute::Bitmap;
    RouteOutcome o = rle_target_route(real_chain_companions())(state_, settings_, host_, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    for (const std::string& name : work_files()) EXPECT_NE(name, "fl1.bmp");
    EXPECT_TRUE(rgb_of(f.target) == rgb_of(dir_ / "four.ppm")) << "the RLE is not the IFF's picture";

    // The imaging library writes work file A from the picture handed under that name; the
    // Spectrum writer then reads the file written, not the picture.
    begin_picture_file();
    f = file(iff, FormatId::Iff, "four.scr", source_code(FormatId::Scr));
    f.sourceRoute = SourceRoute::Bitmap;
    o = route_misc_target(state_, settings_, host_, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(fs::file_size(f.target), 6912u);
    EXPECT_EQ(handed_picture(state_.workA), nullptr);

    // A damaged source fails with the bitmap library's reason, and nothing is handed.
    write_bytes(dir_ / "cut.iff", read_bytes(iff).substr(0, 40));
    f = file((dir_ / "cut.iff").string(), FormatId::Iff, "cut.rle", target_code(FormatId::Rle));
    f.sourceRoute = SourceRoute::Bitmap;
    o = rle_target_route(real_chain_companions())(state_, settings_, host_, f);
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_NE(o.reason.find("damaged"), std::string::npos) << o.reason;
    EXPECT_FALSE(fs::exists(f.target));
}

}  // namespace
}  // namespace tram
