// The routes through the bitmap library, called as the driver calls them: TargetRoute 2
// from imaging-library and bitmap-library sources, PDF pages one file per
// page, and TargetRoute 1 from bitmap-library sources with its single-target variant.
#include "tests/support/format_numbers.h"
#include "bitmap_files.h"
#include "catalogue/catalogue.h"
#include "convert/routes/route_bitmap.h"
#include "scripted_host.h"
#include "settings/settings.h"

namespace bitmaptest {
namespace {

using tram::BatchFile;
using tram::RouteStatus;

constexpr tram::FormatCode kPngCode = tram::FormatCode(62), kGifCode = tram::FormatCode(24),
                           kBgaCode = tram::FormatCode(3), kVgaCode = tram::FormatCode(82),
                           kVidCode = tram::FormatCode(84);

class BitmapRoute : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        state.tempFolder = (root / "work").string() + "/";
        state.workA = state.tempFolder + "fl1.bmp";
        state.workB = state.tempFolder + "fl2.bmp";
        settings.ico.size = 32;
        settings.ico.nbcolors = 256;
        settings.iff.compress = 1;
    }

    BatchFile file_for(const std::string& source, const std::string& targetName, tram::FormatCode targetCode) {
        BatchFile f;
        f.currentSource = f.displaySource = source;
        f.sourceRoute = tram::classify_source(source, 0);
        f.sourceCode = tram::source_format_code(source);
        f.target = out(targetName);
        f.targetFolder = (root / "out").string();
        state.targetCode = targetCode;
        state.sourceCode = f.sourceCode;
        state.selection.paths = {source};
        return f;
    }

    tram::RouteOutcome to_bitmap_target(BatchFile& f) { return tram::route_bitmap_target(state, settings, host, f); }

    tram::BatchState state;
    tram::Settings settings;
    tram::test::ScriptedHost host;
};

struct TargetCase {
    const char* ext;
    tram::FormatCode code;
    const char* check;  // how the written file is read back
};

TEST_F(BitmapRoute, ImagingSourcesReachEveryBitmapTarget) {
    const std::string png = picture("pic.png", 40, 30);
    // The user's BMP options, which the intermediate BMP must not take or keep.
    settings.bmp = {16, 1, 100, 50};
    const TargetCase cases[] = {
        {"iff", tram::target_code(tram::FormatId::Iff), "ilbmtoppm"},
        {"lbm", tram::target_code(tram::FormatId::Lbm), "ilbmtoppm"},
        {"img", tram::target_code(tram::FormatId::Img), "gemtopnm"},
        {"ico", tram::target_code(tram::FormatId::Ico), "identify"},
        {"bga", kBgaCode, "bmp"},
        {"vga", kVgaCode, "bmp"},
        {"kps", tram::source_code(tram::FormatId::Kps), "bitmap"},
        {"iax", tram::target_code(tram::FormatId::Iax), "bitmap"},
        {"vid", kVidCode, "bitmap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        BatchFile f = file_for(png, std::string("pic.") + c.ext, c.code);
        ASSERT_EQ(f.sourceRoute, 1);
        tram::RouteOutcome o = to_bitmap_target(f);
        ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
        EXPECT_EQ(state.targetCode, c.code) << "the target FormatCode is restored";
        const std::string written = f.target;
        const std::string check = c.check;
        if (check == "ilbmtoppm") {
            ASSERT_TRUE(netpbm_to("ilbmtoppm", written, at("back.ppm")));
            EXPECT_EQ(differing_pixels(at("back.ppm"), png), 0) << "24 bits through IFF are exact";
        } else if (check == "gemtopnm") {
            ASSERT_TRUE(netpbm_to("gemtopnm", written, at("back.pbm")));
            EXPECT_EQ(identify(at("back.pbm")), "PBM 40 30");
        } else if (check == "identify") {
            EXPECT_EQ(identify(written), "ICO 32 32");
        } else if (check == "bmp") {
            EXPECT_EQ(differing_pixels("BMP:" + written, png), 0);
        } else {
            // No independent reader: the bitmap library reads it back (into a BMP); an
            // IAX file does not hold its width.
            std::string reason;
            const std::string input = written + (c.code == tram::target_code(tram::FormatId::Iax) ? ",width=40" : "");
            ASSERT_EQ(tram::bitmap_convert(kBgaCode, settings, input, at("back.bga"), &reason), 1) << reason;
            EXPECT_EQ(identify("BMP:" + at("back.bga")), "BMP3 40 30");
        }
    }
    EXPECT_EQ(settings.bmp.nbcolors, 16u);
    EXPECT_EQ(settings.bmp.compress, 1u);
    EXPECT_EQ(settings.bmp.width, 100u);
    EXPECT_EQ(settings.bmp.height, 50u);
}

TEST_F(BitmapRoute, BitmapSourcesAreMappedForIaxAndImgAndTakenAsTheyAreOtherwise) {
    const std::string png = picture("pic.png", 24, 16);
    BatchFile first = file_for(png, "src.iff", tram::target_code(tram::FormatId::Iff));
    ASSERT_EQ(to_bitmap_target(first).status, RouteStatus::Written);
    fs::rename(out("src.iff"), at("src.iff"));
    const std::string iff = at("src.iff");

    BatchFile toIax = file_for(iff, "pic.iax", tram::target_code(tram::FormatId::Iax));
    ASSERT_EQ(toIax.sourceRoute, 2);
    tram::RouteOutcome o = to_bitmap_target(toIax);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(fs::file_size(out("pic.iax")), 24u * 16u) << "8-bit grey, no header";

    BatchFile toImg = file_for(iff, "pic.img", tram::target_code(tram::FormatId::Img));
    o = to_bitmap_target(toImg);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    const std::string img = read_file(out("pic.img"));
    EXPECT_EQ(int(img[5]), 4) << "four planes: the VGA colours";

    BatchFile toLbm = file_for(iff, "pic.lbm", tram::target_code(tram::FormatId::Lbm));
    o = to_bitmap_target(toLbm);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_TRUE(netpbm_to("ilbmtoppm", out("pic.lbm"), at("back.ppm")));
    EXPECT_EQ(differing_pixels(at("back.ppm"), png), 0);

    // A 24-bit source to a type that writes 8 bits only: the depth test refuses it.
    BatchFile toKps = file_for(iff, "pic.kps", tram::source_code(tram::FormatId::Kps));
    o = to_bitmap_target(toKps);
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_FALSE(fs::exists(out("pic.kps")));
    EXPECT_FALSE(fs::exists(out("pic.pal")));
}

TEST_F(BitmapRoute, PdfPagesBecomeOneTargetEach) {
    // Three pages written by Ghostscript.
    std::ofstream(at("doc.ps")) << "%!PS\n"
                                   "/Helvetica findfont 40 scalefont setfont\n"
                                   "1 1 3 { 0 0 moveto 200 200 lineto stroke 50 100 moveto (P) show showpage } for\n";
    ProgramRun gs =
        run_program({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dDEVICEWIDTHPOINTS=200",
                     "-dDEVICEHEIGHTPOINTS=150", "-dFIXEDMEDIA", "-sOutputFile=" + at("doc.pdf"), at("doc.ps")});
    ASSERT_EQ(gs.status, 0) << gs.err;
    // An older page file of the same pattern is neither converted nor deleted.
    fs::copy_file(picture("old.bmp", 4, 4, {"-type", "TrueColor"}), out("doc0007.bmp"));

    BatchFile f = file_for(at("doc.pdf"), "doc.iff", tram::target_code(tram::FormatId::Iff));
    ASSERT_EQ(f.sourceCode, tram::source_code(tram::FormatId::Pdf));
    host.createProgress(tram::ProgressBars::One, 1);
    tram::RouteOutcome o = to_bitmap_target(f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_TRUE(state.extractAll);
    EXPECT_EQ(written(), (std::vector<std::string>{"doc0000.iff", "doc0001.iff", "doc0002.iff", "doc0007.bmp"}));
    for (const char* page : {"doc0000.iff", "doc0001.iff", "doc0002.iff"}) {
        ASSERT_TRUE(netpbm_to("ilbmtoppm", out(page), at("page.ppm"))) << page;
        EXPECT_NE(identify(at("page.ppm")), "");
    }
    EXPECT_EQ(host.dialog->text(tram::kCtlProgressText), "Create " + out("doc0002.iff") + "...");
}

TEST_F(BitmapRoute, BitmapSourcesToImagingTargets) {
    const std::string png = picture("pic.png", 30, 20);
    BatchFile make = file_for(png, "src.lbm", tram::target_code(tram::FormatId::Lbm));
    ASSERT_EQ(to_bitmap_target(make).status, RouteStatus::Written);
    fs::rename(out("src.lbm"), at("src.lbm"));

    BatchFile f = file_for(at("src.lbm"), "back.png", kPngCode);
    ASSERT_EQ(f.sourceRoute, 2);
    tram::RouteOutcome o = tram::route_bitmap_source(state, settings, host, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(differing_pixels(out("back.png"), png), 0);

    // KIPS pictures do not go to imaging-library targets.
    std::ofstream(at("k.kps")) << "DFIMAG00";
    BatchFile k = file_for(at("k.kps"), "k.png", kPngCode);
    EXPECT_EQ(tram::route_bitmap_source(state, settings, host, k).status, RouteStatus::NotWritten);
    EXPECT_FALSE(fs::exists(out("k.png")));
}

TEST_F(BitmapRoute, EveryBitmapSourceTypeReachesPng) {
    const std::string ppm = picture("pic.ppm", 48, 20);
    const std::string pbm = picture("pic.pbm", 48, 20, {"-monochrome"});
    // Each source written by an independent tool, and what that tool (or ImageMagick)
    // makes of it: the route's PNG must show the same pixels.
    struct Case {
        const char* name;
        std::vector<std::string> make;  // writes the source on its standard output
        const char* reference;          // netpbm reader of the source, or "" for the picture
    } cases[] = {
        {"pic.iff", {"ppmtoilbm", "-24force", "-compress", ppm}, ""},
        {"pic.lbm", {"ppmtoilbm", "-nocompress", pbm}, ""},
        {"pic.ham", {"ppmtoilbm", "-ham6", ppm}, "ilbmtoppm"},
        {"pic.img", {"pbmtogem", pbm}, ""},
        {"pic.gem", {"pbmtogem", pbm}, ""},
        {"pic.vga", {"ppmtobmp", "-bpp", "24", ppm}, ""},
        {"pic.bga", {"ppmtobmp", "-os2", ppm}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bmptest::tool_to_file(c.make, at(c.name)));
        BatchFile f = file_for(at(c.name), "back.png", kPngCode);
        ASSERT_EQ(f.sourceRoute, 2);
        tram::RouteOutcome o = tram::route_bitmap_source(state, settings, host, f);
        ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
        std::string reference = c.make.back();
        if (*c.reference) {
            ASSERT_TRUE(netpbm_to(c.reference, at(c.name), at("reference.ppm")));
            reference = at("reference.ppm");
        }
        EXPECT_EQ(differing_pixels(out("back.png"), reference), 0);
        fs::remove(out("back.png"));
    }
}

TEST_F(BitmapRoute, SingleTargetFromBitmapSources) {
    // Two sources share a base name: both pictures must reach the target.
    const std::string png = picture("pic.png", 30, 20);
    BatchFile a = file_for(png, "a.iff", tram::target_code(tram::FormatId::Iff));
    ASSERT_EQ(to_bitmap_target(a).status, RouteStatus::Written);
    BatchFile b = file_for(picture("other.png", 30, 20, {"-negate"}), "a.lbm", tram::target_code(tram::FormatId::Lbm));
    ASSERT_EQ(to_bitmap_target(b).status, RouteStatus::Written);
    BatchFile c = file_for(png, "c.bga", kBgaCode);
    ASSERT_EQ(to_bitmap_target(c).status, RouteStatus::Written);
    for (const char* name : {"a.iff", "a.lbm", "c.bga"}) fs::rename(out(name), at(name));

    BatchFile f = file_for(at("a.iff"), "all.gif", kGifCode);
    state.selection.paths = {at("a.iff"), at("a.lbm"), at("c.bga")};
    state.singleTarget = true;
    tram::RouteOutcome o = tram::route_bitmap_source(state, settings, host, f);
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(state.selection.count(), 1) << "the batch ends";
    ProgramRun r = run_program({"identify", "-format", "%m\n", out("all.gif")});
    EXPECT_EQ(r.out, "GIF\nGIF\nGIF\n");
    for (const char* bmp : {"a.bmp", "a-1.bmp", "c.bmp"})
        EXPECT_FALSE(fs::exists(root / "work" / bmp)) << "the temporary BMPs are deleted";
}

}  // namespace
}  // namespace bitmaptest
