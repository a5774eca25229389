// tramorine-batch end to end: a PNG to every bitmap-library target and back to PNG, read
// back by ImageMagick and netpbm; a multi-page PDF to IFF gives one file per page.
#include "bitmap_files.h"

namespace bitmaptest {
namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class BatchBitmap : public Folder {
protected:
    ProgramRun batch(std::vector<std::string> args) {
        args.insert(args.begin(), {kBatch, "--yes", "--on-exists", "overwrite"});
        return run_program(args);
    }
};

struct Target {
    const char* to;
    const char* ext;
    // How the PNG made back from the target compares with the source.
    enum Check { Exact, Monochrome, Grey, Lossy, Icon } check;
};

const Target kTargets[] = {
    {"IFF", "iff", Target::Exact}, {"LBM", "lbm", Target::Exact},      {"BGA", "bga", Target::Exact},
    {"VGA", "vga", Target::Exact}, {"IMG", "img", Target::Monochrome}, {"IAX", "iax", Target::Grey},
    {"VID", "vid", Target::Lossy}, {"ICO", "ico", Target::Icon},
};

TEST_F(BatchBitmap, PngToEveryBitmapTargetAndBack) {
    // 512 pixels wide: the width an IAX file without options is read at.
    const std::string png = picture("pic.png", 512, 24);
    for (const auto& t : kTargets) {
        SCOPED_TRACE(t.to);
        fs::remove_all(root / "out");
        fs::remove_all(root / "back");
        ProgramRun to = batch({"--to", t.to, "--out", out(""), png});
        const std::string target = out(std::string("pic.") + t.ext);
        ASSERT_TRUE(fs::exists(target)) << to.out << to.err;

        batch({"--to", "PNG", "--out", at("back"), target});
        const std::string again = at("back/pic.png");
        switch (t.check) {
            case Target::Exact:
                EXPECT_EQ(differing_pixels(again, png), 0);
                break;
            case Target::Monochrome:
                EXPECT_EQ(identify(again), "PNG 512 24");
                EXPECT_LE(std::atoi(run_program({"identify", "-format", "%k", again}).out.c_str()), 2);
                ASSERT_TRUE(netpbm_to("gemtopnm", target, at("gem.pbm")));
                EXPECT_EQ(differing_pixels(at("gem.pbm"), again), 0);
                break;
            case Target::Grey:
                EXPECT_EQ(identify(again), "PNG 512 24");
                EXPECT_NE(run_program({"identify", "-format", "%[type]", again}).out.find("Gray"), std::string::npos);
                break;
            case Target::Lossy: {
                ProgramRun r = run_program({"compare", "-metric", "MAE", again, png, "null:"});
                EXPECT_LT(std::atof(r.err.substr(r.err.find('(') + 1).c_str()), 0.06) << r.err;
                break;
            }
            case Target::Icon:
                EXPECT_EQ(identify(target), "ICO 32 32");
                EXPECT_EQ(identify(again), "PNG 32 32");
                break;
        }
    }
}

// No target list offers KPS; a KIPS picture (built here: "DFIMAG00", width and height,
// rows of indices, and the palette file beside it) goes only to the bitmap library's own
// formats, with the colours of its palette.
TEST_F(BatchBitmap, KpsSourceGoesToTheBitmapFormatsWithItsPalette) {
    const std::string png = picture("pic.png", 64, 16);
    EXPECT_EQ(batch({"--list-targets", png}).out.find(" KPS "), std::string::npos);

    const int w = 4, h = 2;
    std::string kps = "DFIMAG00";
    kps += {char(w), 0, char(h), 0};
    kps.resize(32, '\0');
    for (int i = 0; i < w * h; ++i) kps += char(i);
    std::string pal;
    for (int i = 0; i < 256; ++i) pal += {char(i * 30), char(255 - i * 30), char(i * 10)};
    write_file(at("pic.kps"), kps);
    write_file(at("pic.pal"), pal);

    ProgramRun toPng = batch({"--to", "PNG", "--out", out(""), at("pic.kps")});
    EXPECT_FALSE(fs::exists(out("pic.png")));
    EXPECT_NE((toPng.out + toPng.err).find("KIPS pictures are converted only to the bitmap library's formats"),
              std::string::npos)
        << toPng.out << toPng.err;

    ProgramRun toBga = batch({"--to", "BGA", "--out", out(""), at("pic.kps")});
    ASSERT_TRUE(fs::exists(out("pic.bga"))) << toBga.out << toBga.err;
    ASSERT_EQ(run_program({"convert", "bmp:" + out("pic.bga"), at("back.ppm")}).status, 0);
    const std::string ppm = read_file(at("back.ppm"));
    const std::string header = "P6\n4 2\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    ASSERT_EQ(ppm.size(), header.size() + size_t(3 * w * h));
    for (int i = 0; i < w * h; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uint8_t(ppm[header.size() + size_t(3 * i)]), uint8_t(i * 30));
        EXPECT_EQ(uint8_t(ppm[header.size() + size_t(3 * i) + 1]), uint8_t(255 - i * 30));
        EXPECT_EQ(uint8_t(ppm[header.size() + size_t(3 * i) + 2]), uint8_t(i * 10));
    }
}

TEST_F(BatchBitmap, IffCompressionFollowsTheSetting) {
    const std::string png = picture("pic.png", 64, 16);
    for (const char* compress : {"1", "0"}) {
        SCOPED_TRACE(compress);
        batch({"--to", "IFF", "--set", std::string("IFF/compress=") + compress, "--out", out(""), png});
        const std::string iff = read_file(out("pic.iff"));
        ASSERT_GT(iff.size(), 40u);
        EXPECT_EQ(int(iff[30]), std::atoi(compress));
        ASSERT_TRUE(netpbm_to("ilbmtoppm", out("pic.iff"), at("back.ppm")));
        EXPECT_EQ(differing_pixels(at("back.ppm"), png), 0);
    }
}

TEST_F(BatchBitmap, MultiPagePdfToIffGivesOneFilePerPage) {
    std::ofstream(at("doc.ps")) << "%!PS\n1 1 3 { 0 0 moveto 100 100 lineto stroke showpage } for\n";
    ProgramRun gs =
        run_program({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dDEVICEWIDTHPOINTS=100",
                     "-dDEVICEHEIGHTPOINTS=80", "-dFIXEDMEDIA", "-sOutputFile=" + at("doc.pdf"), at("doc.ps")});
    ASSERT_EQ(gs.status, 0) << gs.err;
    ProgramRun r = batch({"--to", "IFF", "--out", out(""), at("doc.pdf")});
    EXPECT_EQ(written(), (std::vector<std::string>{"doc0000.iff", "doc0001.iff", "doc0002.iff"})) << r.err;
    for (const auto& page : written()) EXPECT_TRUE(netpbm_to("ilbmtoppm", out(page), at("p.ppm"))) << page;
}

}  // namespace
}  // namespace bitmaptest
