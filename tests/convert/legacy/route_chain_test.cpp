// The picture chains on a recording companion seam: what each companion is called with
// (argument vectors, intermediates and their formats), the overrides the chains set, and
// the source groups. The imaging library in between is the real one.
#include <gtest/gtest.h>

#include "convert/route_chain.h"
#include "legacy_tools.h"
#include "scripted_host.h"

namespace tram {
namespace {

using namespace legacytest;

struct Call {
    std::string op;
    std::vector<std::string> args;
    std::string inputFormat;  // identify of the input when the call was made
    std::string inputColours; // its count of distinct colours
};

// Records every call; writes a small picture of the output's kind so the chain goes on.
class RecordingCompanions final : public ChainCompanions {
public:
    int graphc1(const std::string& in, const std::string& out) override { return take("graphc1", {in, out}, in, out); }
    int graphc35(ArgVector& a, int flag, const std::string& ppm, const std::string& target) override {
        return take("graphc35", with(a, {std::to_string(flag), ppm, target}), ppm, target);
    }
    int graphc37(ArgVector& a, const std::string& pbm, const std::string& target) override {
        return take("graphc37", with(a, {pbm, target}), pbm, target);
    }
    int graphc40(const std::string& pbm, const std::string& target, int flag) override {
        return take("graphc40", {pbm, target, std::to_string(flag)}, pbm, target);
    }
    int hpgl1(ArgVector& a) override { return take("hpgl1", with(a, {}), "", a.count() > 7 ? a[7] : ""); }
    int rle2(ArgVector& a, const std::string& in, const std::string& out) override {
        return take("rle2", with(a, {in, out}), in, out);
    }
    int rle3(ArgVector& a, const std::string& in, const std::string& out) override {
        return take("rle3", with(a, {in, out}), "", out);
    }
    int hdf1(ArgVector& a) override { return take("hdf1", with(a, {}), a[1], a[2]); }
    // Writes hdf2Result JPEG pictures to the pattern, numbered from 1.
    int hdf2(ArgVector& a) override {
        calls.push_back({"hdf2", with(a, {}), "", ""});
        const std::string pattern = a.count() > 2 ? a[2] : "";
        for (int n = 1; n <= hdf2Result && !pattern.empty(); ++n) {
            std::string name = pattern;
            name.replace(name.rfind('#'), 1, std::to_string(n));
            if (hdf2Broken) {
                write_bytes(name, "\xff\xd8\xff not a picture");
                continue;
            }
            write_pnm(name + ".ppm", 8 * n, 8, '6', blocks({kRed, kBlue}));
            tool({"convert", name + ".ppm", name});
            fs::remove(name + ".ppm");
        }
        return hdf2Result;
    }
    std::string lastError() const override { return "recorded failure"; }

    std::vector<Call> calls;
    int hdf2Result = 2;
    bool hdf2Broken = false;  // the pictures written are no JPEGs

private:
    static std::vector<std::string> with(const ArgVector& a, std::vector<std::string> more) {
        std::vector<std::string> all = a.items();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    int take(const char* op, std::vector<std::string> args, const std::string& in, const std::string& out) {
        calls.push_back({op, std::move(args), in.empty() ? "" : identify(in),
                         in.empty() ? "" : tool({"identify", "-format", "%k", in}).out});
        if (!out.empty()) write_pnm(out, 8, 8, '4', blocks({kBlack, kWhite}));
        return 0;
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
    BatchFile f = file("plot.hgl", 3, 173, "plot.rle", 72);
    RouteOutcome o = run(rle_target_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_EQ(c_.calls.size(), 2u);
    EXPECT_EQ(c_.calls[0].op, "hpgl1");
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{"Tramorine", (dir_ / "plot.hgl").string(), "-d", "300", "-r",
                                                           "90", "-f", state_.tempFolder + "fl1.PBM", "-m", "pbm"}));
    EXPECT_EQ(settings_.hpgl.dpi, 300u);
    EXPECT_EQ(state_.overrides.ppmColours, 0);  // every colour kept
    const std::string ppm = state_.tempFolder + "fl2.PPM";
    EXPECT_EQ(c_.calls[1].op, "rle2");
    EXPECT_EQ(c_.calls[1].args, (std::vector<std::string>{"-o ", f.target, ppm, ppm, f.target}));
    EXPECT_EQ(c_.calls[1].inputFormat, "PPM 8x8");
}

TEST_F(RouteChain, HpglElsewherePassesTheSettingAsItIs) {
    write_bytes(dir_ / "plot.hp", "IN;PU0,0;PD100,100;");
    BatchFile f = file("plot.hp", 3, 173, "plot.png", 62);
    RouteOutcome o = run(legacy_source_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(c_.calls.at(0).args[3], "0");
    EXPECT_EQ(settings_.hpgl.dpi, 0u);
    EXPECT_EQ(identify(f.target), "PNG 8x8");
}

TEST_F(RouteChain, RlaGoesThroughAnRleWorkFile) {
    BatchFile f = file("pic.png", 1, 62, "pic.rla", 69);
    RouteOutcome o = run(rle_target_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_EQ(c_.calls.size(), 2u);
    const std::string ppm = state_.tempFolder + "fl2.PPM", rle = state_.tempFolder + "fl1.RLE";
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{"-o ", f.target, ppm, ppm, rle}));
    EXPECT_EQ(c_.calls[1].op, "rle3");
    EXPECT_EQ(c_.calls[1].args, (std::vector<std::string>{"-o ", f.target, ppm, rle, f.target}));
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
        {11, "cmu", "graphc1", "PBM 64x40", "", 0, true},
        {20, "fac", "graphc1", "PGM 64x40", "", 0, false},
        {58, "pi1", "graphc1", "PPM 320x200", "320x200", 2, false},
        {104, "spu", "graphc1", "PPM 320x200", "320x200", 16, false},
        {61, "pix", "graphc1", "PPM 64x40", "", 0, false},
        {140, "vbm", "graphc37", "PBM 64x40", "", 0, false},
        {150, "wrl", "graphc35", "PPM 64x40", "", 0, false},
        {154, "pdb", "graphc40", "PBM 64x40", "", 0, false},
        {97, "atk", "graphc1", "PBM 64x40", "", 0, false},
    };
    for (const Tr3Case& t : cases) {
        SCOPED_TRACE(t.ext);
        c_.calls.clear();
        state_.overrides = {};
        BatchFile f = file("pic.png", 1, 62, std::string("pic.") + t.ext, t.target);
        RouteOutcome o = run(tmgraphc_target_route(c_), f);
        ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
        ASSERT_EQ(c_.calls.size(), 1u);
        EXPECT_EQ(c_.calls[0].op, t.op);
        EXPECT_EQ(c_.calls[0].inputFormat, t.intermediate);
        EXPECT_EQ(c_.calls[0].args.back() == "1" ? c_.calls[0].args[1] : c_.calls[0].args.back(), f.target);
        // The four colours of the source, or the count the intermediate needs; and that
        // only for it: nothing is left for the next file.
        const bool twoColours = t.ppmColours == 2 || std::string(t.intermediate).rfind("PBM", 0) == 0;
        const int colours = std::stoi(c_.calls[0].inputColours);
        if (twoColours) EXPECT_EQ(colours, 2);
        else if (t.ppmColours) EXPECT_LE(colours, t.ppmColours);  // resampled, then reduced
        else EXPECT_EQ(colours, 4);
        if (*t.ppmSize) EXPECT_NE(c_.calls[0].inputFormat.find(t.ppmSize), std::string::npos);
        EXPECT_EQ(state_.overrides.ppmSize, "");
        EXPECT_EQ(state_.overrides.ppmColours, 0);
        EXPECT_FALSE(state_.overrides.pbmTwoColours);
        EXPECT_EQ(state_.targetCode, t.target);
    }
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{state_.tempFolder + "fl2.PBM", (dir_ / "out/pic.atk").string()}));
}

TEST_F(RouteChain, SwitchesOfTheSpecialTmgraphcCalls) {
    BatchFile vrml = file("pic.png", 1, 62, "pic.wrl", 150);
    ASSERT_EQ(run(tmgraphc_target_route(c_), vrml).status, RouteStatus::Written);
    EXPECT_EQ(c_.calls.back().args, (std::vector<std::string>{"-v", "-vrmlheader", "1", state_.tempFolder + "fl2.PPM",
                                                               vrml.target}));
    BatchFile vbm = file("pic.png", 1, 62, "pic.vbm", 140);
    ASSERT_EQ(run(tmgraphc_target_route(c_), vbm).status, RouteStatus::Written);
    EXPECT_EQ(c_.calls.back().args,
              (std::vector<std::string>{"-3", "-c", state_.tempFolder + "fl2.PBM", vbm.target}));
    BatchFile pdb = file("pic.png", 1, 62, "pic.pdb", 154);
    ASSERT_EQ(run(tmgraphc_target_route(c_), pdb).status, RouteStatus::Written);
    EXPECT_EQ(c_.calls.back().args, (std::vector<std::string>{state_.tempFolder + "fl2.PBM", pdb.target, "1"}));
}

TEST_F(RouteChain, LegacySourcesToTmgraphcTargets) {
    write_bytes(dir_ / "old.pi1", "whatever");
    // Only some targets: cmu is not one of them, and nothing is called.
    BatchFile cmu = file("old.pi1", 3, 58, "old.cmu", 11);
    EXPECT_EQ(run(tmgraphc_target_route(c_), cmu).status, RouteStatus::NotWritten);
    EXPECT_TRUE(c_.calls.empty());
    // atk takes the pre-converted picture straight.
    BatchFile atk = file("old.pi1", 3, 58, "old.atk", 97);
    ASSERT_EQ(run(tmgraphc_target_route(c_), atk).status, RouteStatus::Written);
    ASSERT_EQ(c_.calls.size(), 2u);
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{(dir_ / "old.pi1").string(), state_.tempFolder + "fl1.PPM"}));
    EXPECT_EQ(c_.calls[1].args, (std::vector<std::string>{state_.tempFolder + "fl1.PPM", atk.target}));
    // pi3 writes a PBM; the PPM size its row gives is left for no other picture.
    c_.calls.clear();
    BatchFile pi3 = file("old.pi1", 3, 58, "old.pi3", 59);
    ASSERT_EQ(run(tmgraphc_target_route(c_), pi3).status, RouteStatus::Written);
    EXPECT_EQ(state_.overrides.ppmSize, "");
    EXPECT_EQ(c_.calls.at(1).inputFormat, "PBM 8x8");
}

TEST_F(RouteChain, HdfTargetFromASingleJpeg) {
    BatchFile f = file("pic.png", 1, 62, "pic.hdf", 33);
    ASSERT_EQ(run(hdf_target_route(c_), f).status, RouteStatus::Written);
    ASSERT_EQ(c_.calls.size(), 1u);
    EXPECT_EQ(c_.calls[0].args, (std::vector<std::string>{"Tramorine", state_.tempFolder + "fl1.JPG", f.target}));
    EXPECT_EQ(c_.calls[0].inputFormat, "JPEG 64x40");
    EXPECT_EQ(state_.targetCode, 33);
}

// The pictures come out as JPEGs in the work folder; each becomes a numbered target of the
// chosen format, and no JPEG is left anywhere.
TEST_F(RouteChain, HdfSourcePicturesBecomeTargetsOfTheChosenFormat) {
    write_bytes(dir_ / "data.hdf", "x");
    BatchFile f = file("data.hdf", 5, 33, "data.png", 62);
    RouteOutcome o = run(hdf_source_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(c_.calls.at(0).args,
              (std::vector<std::string>{"Tramorine", f.currentSource, state_.tempFolder + "data#.jpg"}));
    EXPECT_EQ(identify((dir_ / "out/data0000.png").string()), "PNG 8x8");
    EXPECT_EQ(identify((dir_ / "out/data0001.png").string()), "PNG 16x8");
    for (const char* folder : {"out", "tmp"})
        for (const auto& e : fs::directory_iterator(dir_ / folder))
            EXPECT_NE(e.path().extension(), ".jpg") << e.path();
    c_.hdf2Result = 0;
    RouteOutcome none = run(hdf_source_route(c_), f);
    EXPECT_EQ(none.status, RouteStatus::NotWritten);
    EXPECT_EQ(none.reason, "recorded failure");
}

// One picture is named as the target of any one-picture source; a picture the imaging
// library cannot read is asked about, and reported, as the HDF file, never as the JPEG of
// the work folder.
TEST_F(RouteChain, HdfSourceWithOnePictureAndWithABrokenOne) {
    write_bytes(dir_ / "one.hdf", "x");
    BatchFile f = file("one.hdf", 5, 33, "one.png", 62);
    c_.hdf2Result = 1;
    RouteOutcome o = run(hdf_source_route(c_), f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(identify((dir_ / "out/one.png").string()), "PNG 8x8");
    EXPECT_FALSE(fs::exists(dir_ / "out/one0000.png"));

    c_.hdf2Broken = true;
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
        {11, 1, G::Pbm},  {154, 1, G::Ppm}, {154, 3, G::Pbm}, {102, 1, G::None}, {102, 4, G::Pbm},
        {97, 5, G::None}, {97, 4, G::Pbm},  {20, 3, G::None}, {20, 1, G::Pgm},   {164, 4, G::None},
        {164, 3, G::Pgm}, {192, 1, G::Ppm}, {192, 3, G::None}, {207, 5, G::None}, {213, 4, G::None},
        {213, 5, G::Ppm}, {107, 4, G::None}, {107, 3, G::Ppm}, {176, 1, G::Bmp}, {176, 3, G::None},
        {173, 4, G::Hpgl}, {226, 5, G::Ppm}, {62, 1, G::None},
        // Other chains (the bitmap library's) take the groups before the differences.
        {154, 2, G::Pbm}, {192, 2, G::Ppm}, {97, 2, G::Pbm}, {102, 2, G::None}, {176, 2, G::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pre_group(c.code, c.chain), c.group) << int(c.code) << " in chain " << int(c.chain);
}

TEST_F(RouteChain, AFailedPreConversionStopsTheChainWithTheCompanionsReason) {
    class Failing final : public ChainCompanions {
    public:
        int graphc1(const std::string&, const std::string&) override { return 1; }
        int graphc35(ArgVector&, int, const std::string&, const std::string&) override { return 1; }
        int graphc37(ArgVector&, const std::string&, const std::string&) override { return 1; }
        int graphc40(const std::string&, const std::string&, int) override { return 1; }
        int hpgl1(ArgVector&) override { return 1; }
        int rle2(ArgVector&, const std::string&, const std::string&) override { return 1; }
        int rle3(ArgVector&, const std::string&, const std::string&) override { return 1; }
        int hdf1(ArgVector&) override { return 1; }
        int hdf2(ArgVector&) override { return 0; }
        std::string lastError() const override { return "pi1toppm failed: bad header"; }
    } failing;
    write_bytes(dir_ / "bad.pi1", "x");
    BatchFile f = file("bad.pi1", 3, 58, "bad.png", 62);
    RouteOutcome o = legacy_source_route(failing)(state_, settings_, host_, f);
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "pi1toppm failed: bad header");
    EXPECT_FALSE(fs::exists(f.target));
}

}  // namespace
}  // namespace tram
