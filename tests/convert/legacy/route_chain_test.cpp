// The picture chains on a recording companion seam: what each companion is called with
// (paths and settings, intermediates and their formats), the overrides the chains set, and
// the source groups. The imaging library in between is the real one.
#include <gtest/gtest.h>

#include "tests/support/format_numbers.h"
#include "convert/routes/route_chain.h"
#include "legacy_tools.h"
#include "scripted_host.h"

namespace tram {
namespace {

using namespace legacytest;

struct Call {
    std::string op;
    std::vector<std::string> args;
    std::string inputFormat;   // identify of the input when the call was made
    std::string inputColours;  // its count of distinct colours
};

// Records every call; writes a small picture of the output's kind so the chain goes on.
class RecordingCompanions final : public ChainCompanions {
public:
    WriteResult legacyPicture(const std::string& in, const std::string& out) override {
        return take("legacyPicture", {in, out}, in, out);
    }
    WriteResult vrml(const std::string& ppm, const std::string& target) override {
        return take("vrml", {ppm, target}, ppm, target);
    }
    WriteResult aceBitmap(const std::string& pbm, const std::string& target) override {
        return take("aceBitmap", {pbm, target}, pbm, target);
    }
    WriteResult palmBitmap(const std::string& pbm, const std::string& target) override {
        return take("palmBitmap", {pbm, target}, pbm, target);
    }
    WriteResult plot(const tmhpgl::PlotRequest& r) override {
        return take("plot", {r.plot, r.pbm, std::to_string(r.dpi), std::to_string(r.rotation)}, "", r.pbm);
    }
    WriteResult rle(const std::string& in, const std::string& out) override { return take("rle", {in, out}, in, out); }
    WriteResult rla(const std::string& in, const std::string& out) override { return take("rla", {in, out}, "", out); }
    WriteResult hdf(const std::string& jpeg, const std::string& hdf) override {
        return take("hdf", {jpeg, hdf}, jpeg, hdf);
    }
    // Writes hdfPicturesWritten JPEG pictures to the pattern, numbered from 1.
    CountResult hdfPictures(const std::string& hdf, const std::string& pattern) override {
        calls.push_back({"hdfPictures", {hdf, pattern}, "", ""});
        for (int n = 1; n <= hdfPicturesWritten && !pattern.empty(); ++n) {
            std::string name = pattern;
            name.replace(name.rfind('#'), 1, std::to_string(n));
            if (hdfPicturesBroken) {
                write_bytes(name, "\xff\xd8\xff not a picture");
                continue;
            }
            write_pnm(name + ".ppm", 8 * n, 8, '6', blocks({kRed, kBlue}));
            tool({"convert", name + ".ppm", name});
            fs::remove(name + ".ppm");
        }
        return {hdfPicturesWritten, hdfPicturesWritten == 0 ? "recorded failure" : ""};
    }

    std::vector<Call> calls;
    int hdfPicturesWritten = 2;
    bool hdfPicturesBroken = false;  // the pictures written are no JPEGs

private:
    WriteResult take(const char* op, std::vector<std::string> args, const std::string& in, const std::string& out) {
        calls.push_back({op, std::move(args), in.empty() ? "" : identify(in),
                         in.empty() ? "" : tool({"identify", "-format", "%k", in}).out});
        if (!out.empty()) write_pnm(out, 8, 8, '4', blocks({kBlack, kWhite}));
        return WriteResult::written();
    }
};

class RouteChain : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("identify", "convert");
        dir_ = fresh_dir("route");
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "out");
        state_.tempFolder = (dir_ / "tmp").string() + "/";
        state_.workA = state_.tempFolder + "fl1.bmp";
        state_.workB = state_.tempFolder + "fl2.bmp";
        settings_.png.color = 0xFFFFFFFF;
        settings_.jpeg.quality = 90;
        host_.createProgress(ProgressBars::One, 1);
        write_pnm(dir_ / "pic.ppm", 64, 40, '6', blocks({kBlack, kWhite, kRed, kBlue}));
        ASSERT_EQ(tool({"convert", (dir_ / "pic.ppm").string(), (dir_ / "pic.png").string()}).status, 0);
    }
    // A file of the batch: source, its SourceRoute and FormatCode; target in "out".
    BatchFile file(const std::string& source, SourceRoute route, FormatCode code, const std::string& target,
                   FormatCode targetCode) {
        BatchFile f;
        f.currentSource = f.displaySource = (dir_ / source).string();
        f.sourceRoute = route;
        f.sourceCode = state_.sourceCode = code;
        f.target = (dir_ / "out" / target).string();
        f.targetFolder = (dir_ / "out").string();
        state_.targetCode = targetCode;
        return f;
    }
    RouteOutcome run(const RouteFn& route, BatchFile& f) { return route(state_, settings_, host_, f); }
    fs::path dir_;
    BatchState state_;
    Settings settings_;
    test::ScriptedHost host_;
    RecordingCompanions c_;
};

TEST_F(RouteChain, HpglToRleWithResolutionZeroPasses300AndKeepsIt) {
    write_bytes(dir_ / "plot.hgl", "IN;PU0,0;PD100,100;");
    settings_.hpgl.dpi = 0;
    settings_.hpgl.rotation = 90;
    BatchFile f = file("plot.hgl", SourceRoute(3), FormatCode(173), "plot.rle", FormatCode(72));
    RouteOutcome o = run(rle_target_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_EQ(c_.calls.size(), 2u);
    EXPECT_EQ(c_.calls[0].op, "plot");
    EXPECT_EQ(c_.calls[0].args,
              (std::vector<std::string>{(dir_ / "plot.hgl").string(), state_.tempFolder + "fl1.PBM", "300", "90"}));
    EXPECT_EQ(settings_.hpgl.dpi, 300u);
    EXPECT_EQ(state_.overrides.ppmColours, 0);  // every colour kept
    const std::string ppm = state_.tempFolder + "fl2.PPM";
    EXPECT_EQ(c_.calls[1].op, "rle");
    EXPECT_EQ(c_.calls[1].args, (std::vector<std::string>{ppm, f.target}));
    EXPECT_EQ(c_.calls[1].inputFormat, "PPM 8x8");
}

TEST_F(RouteChain, HpglElsewherePassesTheSettingAsItIs) {
    write_bytes(dir_ / "plot.hp", "IN;PU0,0;PD100,100;");
    BatchFile f = file("plot.hp", SourceRoute(3), FormatCode(173), "plot.png", FormatCode(62));
    RouteOutcome o = run(legacy_source_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(c_.calls.at(0).args[2], "0");
    EXPECT_EQ(settings_.hpgl.dpi, 0u);
    EXPECT_EQ(identify(f.target), "PNG 8x8");
}

TEST_F(RouteChain, RlaGoesThroughAnRleWorkFile) {
    BatchFile f = file("pic.png", SourceRoute(1), FormatCode(62), "pic.rla", FormatCode(69));
    RouteOutcome o = run(rle_target_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_EQ(c_.calls.size(), 2u);
    const std::string ppm = state_.tempFolder + "fl2.PPM", rle = state_.tempFolder + "fl1.RLE";
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{ppm, rle}));
    EXPECT_EQ(c_.calls[1].op, "rla");
    EXPECT_EQ(c_.calls[1].args, (std::vector<std::string>{rle, f.target}));
}

struct Tr3Case {
    FormatCode target;
    const char* ext;
    const char* op;
    const char* intermediate;  // identify of what Tmgraphc receives
    const char* ppmSize;
    int ppmColours;
    bool pbmTwoColours;
};

TEST_F(RouteChain, TmgraphcTargetsGetTheirIntermediates) {
    const Tr3Case cases[] = {
        {FormatCode(11), "cmu", "legacyPicture", "PBM 64x40", "", 0, true},
        {FormatCode(20), "fac", "legacyPicture", "PGM 64x40", "", 0, false},
        {FormatCode(58), "pi1", "legacyPicture", "PPM 320x200", "320x200", 2, false},
        {FormatCode(104), "spu", "legacyPicture", "PPM 320x200", "320x200", 16, false},
        {FormatCode(61), "pix", "legacyPicture", "PPM 64x40", "", 0, false},
        {FormatCode(140), "vbm", "aceBitmap", "PBM 64x40", "", 0, false},
        {FormatCode(150), "wrl", "vrml", "PPM 64x40", "", 0, false},
        {FormatCode(154), "pdb", "palmBitmap", "PBM 64x40", "", 0, false},
        {FormatCode(97), "atk", "legacyPicture", "PBM 64x40", "", 0, false},
    };
    for (const Tr3Case& t : cases) {
        SCOPED_TRACE(t.ext);
        c_.calls.clear();
        state_.overrides = {};
        BatchFile f = file("pic.png", SourceRoute(1), FormatCode(62), std::string("pic.") + t.ext, t.target);
        RouteOutcome o = run(tmgraphc_target_route(c_), f);
        ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
        ASSERT_EQ(c_.calls.size(), 1u);
        EXPECT_EQ(c_.calls[0].op, t.op);
        EXPECT_EQ(c_.calls[0].inputFormat, t.intermediate);
        EXPECT_EQ(c_.calls[0].args.back(), f.target);
        // The four colours of the source, or the count the intermediate needs; and that
        // only for it: nothing is left for the next file.
        const bool twoColours = t.ppmColours == 2 || std::string(t.intermediate).rfind("PBM", 0) == 0;
        const int colours = std::stoi(c_.calls[0].inputColours);
        if (twoColours)
            EXPECT_EQ(colours, 2);
        else if (t.ppmColours)
            EXPECT_LE(colours, t.ppmColours);  // resampled, then reduced
        else
            EXPECT_EQ(colours, 4);
        if (*t.ppmSize) EXPECT_NE(c_.calls[0].inputFormat.find(t.ppmSize), std::string::npos);
        EXPECT_EQ(state_.overrides.ppmSize, "");
        EXPECT_EQ(state_.overrides.ppmColours, 0);
        EXPECT_FALSE(state_.overrides.pbmTwoColours);
        EXPECT_EQ(state_.targetCode, t.target);
    }
    EXPECT_EQ(c_.calls[0].args,
              (std::vector<std::string>{state_.tempFolder + "fl2.PBM", (dir_ / "out/pic.atk").string()}));
}

TEST_F(RouteChain, TheSpecialTmgraphcCallsTakeTheirIntermediate) {
    BatchFile vrml = file("pic.png", SourceRoute(1), FormatCode(62), "pic.wrl", FormatCode(150));
    ASSERT_EQ(run(tmgraphc_target_route(c_), vrml).status, RouteStatus::Written);
    EXPECT_EQ(c_.calls.back().args, (std::vector<std::string>{state_.tempFolder + "fl2.PPM", vrml.target}));
    BatchFile vbm = file("pic.png", SourceRoute(1), FormatCode(62), "pic.vbm", FormatCode(140));
    ASSERT_EQ(run(tmgraphc_target_route(c_), vbm).status, RouteStatus::Written);
    EXPECT_EQ(c_.calls.back().args, (std::vector<std::string>{state_.tempFolder + "fl2.PBM", vbm.target}));
    BatchFile pdb = file("pic.png", SourceRoute(1), FormatCode(62), "pic.pdb", FormatCode(154));
    ASSERT_EQ(run(tmgraphc_target_route(c_), pdb).status, RouteStatus::Written);
    EXPECT_EQ(c_.calls.back().args, (std::vector<std::string>{state_.tempFolder + "fl2.PBM", pdb.target}));
}

TEST_F(RouteChain, LegacySourcesToTmgraphcTargets) {
    write_bytes(dir_ / "old.pi1", "whatever");
    // Only some targets: cmu is not one of them, and nothing is called.
    BatchFile cmu = file("old.pi1", SourceRoute(3), FormatCode(58), "old.cmu", FormatCode(11));
    EXPECT_EQ(run(tmgraphc_target_route(c_), cmu).status, RouteStatus::NotWritten);
    EXPECT_TRUE(c_.calls.empty());
    // atk takes the pre-converted picture straight.
    BatchFile atk = file("old.pi1", SourceRoute(3), FormatCode(58), "old.atk", FormatCode(97));
    ASSERT_EQ(run(tmgraphc_target_route(c_), atk).status, RouteStatus::Written);
    ASSERT_EQ(c_.calls.size(), 2u);
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{(dir_ / "old.pi1").string(), state_.tempFolder + "fl1.PPM"}));
    EXPECT_EQ(c_.calls[1].args, (std::vector<std::string>{state_.tempFolder + "fl1.PPM", atk.target}));
    // pi3 writes a PBM; the PPM size its row gives is left for no other picture.
    c_.calls.clear();
    BatchFile pi3 = file("old.pi1", SourceRoute(3), FormatCode(58), "old.pi3", FormatCode(59));
    ASSERT_EQ(run(tmgraphc_target_route(c_), pi3).status, RouteStatus::Written);
    EXPECT_EQ(state_.overrides.ppmSize, "");
    EXPECT_EQ(c_.calls.at(1).inputFormat, "PBM 8x8");
}

TEST_F(RouteChain, HdfTargetFromASingleJpeg) {
    BatchFile f = file("pic.png", SourceRoute(1), FormatCode(62), "pic.hdf", FormatCode(33));
    ASSERT_EQ(run(hdf_target_route(c_), f).status, RouteStatus::Written);
    ASSERT_EQ(c_.calls.size(), 1u);
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{state_.tempFolder + "fl1.JPG", f.target}));
    EXPECT_EQ(c_.calls[0].inputFormat, "JPEG 64x40");
    EXPECT_EQ(state_.targetCode, 33);
}

// The pictures come out as JPEGs in the work folder; each becomes a numbered target of the
// chosen format, and no JPEG is left anywhere.
TEST_F(RouteChain, HdfSourcePicturesBecomeTargetsOfTheChosenFormat) {
    write_bytes(dir_ / "data.hdf", "x");
    BatchFile f = file("data.hdf", SourceRoute(5), FormatCode(33), "data.png", FormatCode(62));
    RouteOutcome o = run(hdf_source_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(c_.calls.at(0).args, (std::vector<std::string>{f.currentSource, state_.tempFolder + "data#.jpg"}));
    EXPECT_EQ(identify((dir_ / "out/data0000.png").string()), "PNG 8x8");
    EXPECT_EQ(identify((dir_ / "out/data0001.png").string()), "PNG 16x8");
    for (const char* folder : {"out", "tmp"})
        for (const auto& e : fs::directory_iterator(dir_ / folder)) EXPECT_NE(e.path().extension(), ".jpg") << e.path();
    c_.hdfPicturesWritten = 0;
    RouteOutcome none = run(hdf_source_route(c_), f);
    EXPECT_EQ(none.status, RouteStatus::NotWritten);
    EXPECT_EQ(none.reason, "recorded failure");
}

// One picture is named as the target of any one-picture source; a picture the imaging
// library cannot read is asked about, and reported, as the HDF file, never as the JPEG of
// the work folder.
TEST_F(RouteChain, HdfSourceWithOnePictureAndWithABrokenOne) {
    write_bytes(dir_ / "one.hdf", "x");
    BatchFile f = file("one.hdf", SourceRoute(5), FormatCode(33), "one.png", FormatCode(62));
    c_.hdfPicturesWritten = 1;
    RouteOutcome o = run(hdf_source_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(identify((dir_ / "out/one.png").string()), "PNG 8x8");
    EXPECT_FALSE(fs::exists(dir_ / "out/one0000.png"));

    c_.hdfPicturesBroken = true;
    fs::remove(dir_ / "out/one.png");
    RouteOutcome broken = run(hdf_source_route(c_), f);
    EXPECT_EQ(broken.status, RouteStatus::NotWritten);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "The file " + f.displaySource + " cannot be read by Tramorine");
    EXPECT_EQ(broken.reason.find(state_.tempFolder), std::string::npos) << broken.reason;
    for (const auto& e : fs::directory_iterator(dir_ / "tmp")) EXPECT_NE(e.path().extension(), ".jpg") << e.path();
}

TEST_F(RouteChain, SourceGroupsDifferByChain) {
    using G = PreGroup;
    struct Case {
        FormatCode code;
        TargetRoute chain;
        PreGroup group;
    };
    const Case cases[] = {
        {FormatCode(11), TargetRoute(1), G::Pbm},
        {FormatCode(154), TargetRoute(1), G::Ppm},
        {FormatCode(154), TargetRoute(3), G::Pbm},
        {FormatCode(102), TargetRoute(1), G::Pbm},
        {FormatCode(102), TargetRoute(4), G::Pbm},
        {FormatCode(97), TargetRoute(5), G::None},
        {FormatCode(97), TargetRoute(4), G::Pbm},
        {FormatCode(20), TargetRoute(3), G::None},
        {FormatCode(20), TargetRoute(1), G::Pgm},
        {FormatCode(164), TargetRoute(4), G::None},
        {FormatCode(164), TargetRoute(3), G::Pgm},
        {FormatCode(192), TargetRoute(1), G::Ppm},
        {FormatCode(192), TargetRoute(3), G::None},
        {FormatCode(207), TargetRoute(5), G::None},
        {FormatCode(213), TargetRoute(4), G::None},
        {FormatCode(213), TargetRoute(5), G::Ppm},
        {FormatCode(107), TargetRoute(4), G::None},
        {FormatCode(107), TargetRoute(3), G::Ppm},
        {FormatCode(176), TargetRoute(1), G::Bmp},
        {FormatCode(176), TargetRoute(3), G::None},
        {FormatCode(173), TargetRoute(4), G::Hpgl},
        {FormatCode(226), TargetRoute(5), G::Ppm},
        {FormatCode(62), TargetRoute(1), G::None},
        // Other chains (the bitmap library's) take the groups before the differences.
        {FormatCode(154), TargetRoute(2), G::Pbm},
        {FormatCode(192), TargetRoute(2), G::Ppm},
        {FormatCode(97), TargetRoute(2), G::Pbm},
        {FormatCode(102), TargetRoute(2), G::Pbm},
        {FormatCode(176), TargetRoute(2), G::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pre_group(c.code, c.chain), c.group) << int(c.code) << " in chain " << int(c.chain);
}

TEST_F(RouteChain, AFailedPreConversionStopsTheChainWithTheCompanionsReason) {
    class Failing final : public ChainCompanions {
    public:
        WriteResult legacyPicture(const std::string&, const std::string&) override { return fail(); }
        WriteResult vrml(const std::string&, const std::string&) override { return fail(); }
        WriteResult aceBitmap(const std::string&, const std::string&) override { return fail(); }
        WriteResult palmBitmap(const std::string&, const std::string&) override { return fail(); }
        WriteResult plot(const tmhpgl::PlotRequest&) override { return fail(); }
        WriteResult rle(const std::string&, const std::string&) override { return fail(); }
        WriteResult rla(const std::string&, const std::string&) override { return fail(); }
        WriteResult hdf(const std::string&, const std::string&) override { return fail(); }
        CountResult hdfPictures(const std::string&, const std::string&) override { return {0, fail().error}; }
        static WriteResult fail() { return WriteResult::failed("pi1toppm failed: bad header"); }
    } failing;
    write_bytes(dir_ / "bad.pi1", "x");
    BatchFile f = file("bad.pi1", SourceRoute(3), FormatCode(58), "bad.png", FormatCode(62));
    RouteOutcome o = legacy_source_route(failing)(state_, settings_, host_, f);
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "pi1toppm failed: bad header");
    EXPECT_FALSE(fs::exists(f.target));
}

}  // namespace
}  // namespace tram
