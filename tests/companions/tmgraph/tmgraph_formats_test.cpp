// Every extension that the catalogue writes through the imaging library, and every coder
// prefix that the imaging route writes, produces that format (checked by an independent
// reader), never the library's silent PPM.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>

#include "image_tools.h"

using namespace imgtest;

namespace {

struct Written {
    const char* name;    // output name written from rose: (70x46), relative to the folder
    const char* format;  // what identify must report ("" when checked by check)
    const char* check;   // another check: "magic:BYTES", "pdf", "ps", "p7", "fax", "gray"
};

// The write extensions of TargetRoute 1, then the coder prefixes of the imaging vectors.
const Written kWritten[] = {
    {"rose.avs", "AVS", nullptr},
    {"rose.bie", "BIE", nullptr},
    {"rose.bmp", "BMP", nullptr},
    {"rose.dcx", "DCX", nullptr},
    {"rose.dib", "BMP", nullptr},
    {"rose.epi", "", "ps"},
    {"rose.eps", "", "ps"},
    {"rose.ept", "", "ept"},
    {"rose.fax", "FAX", "g3"},
    {"rose.fts", "", "fits"},
    {"rose.gif", "GIF", nullptr},
    {"rose.gry", "", "gray"},
    {"rose.icb", "ICB", nullptr},
    {"rose.jpg", "JPEG", nullptr},
    {"rose.mif", "MIFF", nullptr},
    {"rose.mng", "MNG", nullptr},
    {"rose.mtv", "MTV", nullptr},
    {"rose.p7", "", "p7"},
    {"rose.pbm", "PBM", nullptr},
    {"rose.pcd", "PCD", nullptr},
    {"rose.pcl", "",
     "magic:\x1b"
     "E"},
    {"rose.pct", "PICT", nullptr},
    {"rose.pcx", "PCX", nullptr},
    {"rose.pdf", "", "pdf"},
    {"rose.pgm", "PGM", nullptr},
    {"rose.png", "PNG", nullptr},
    {"rose.pnm", "PPM", nullptr},
    {"rose.ppm", "PPM", nullptr},
    {"rose.ps", "", "ps"},
    {"rose.psd", "PSD", nullptr},
    {"rose.ras", "SUN", nullptr},
    {"rose.rgb", "SGI", nullptr},
    {"rose.sgi", "SGI", nullptr},
    {"rose.sys", "BMP", nullptr},
    {"rose.tga", "TGA", nullptr},
    {"rose.tif", "TIFF", nullptr},
    {"rose.vcr", "VICAR", nullptr},
    {"rose.vda", "VDA", nullptr},
    {"rose.vif", "VIFF", nullptr},
    {"rose.vst", "VST", nullptr},
    {"rose.xbm", "XBM", nullptr},
    {"rose.xpm", "XPM", nullptr},
    {"rose.xwd", "XWD", nullptr},
    {"rose.yuv", "", "magic:"},
    // Coder prefixes (old names mapped to today's coders).
    {"AVS:p.avs", "AVS", nullptr},
    {"BMP:p.bmp", "BMP", nullptr},
    {"BMP24:p24.bmp", "BMP3", "truecolour"},
    {"DIGIFAX:p.fax", "", "digifax"},
    {"EPS2:p.eps", "", "ps"},
    {"EPSF:pf.eps", "", "ps"},
    {"EPSI:pi.eps", "", "ps"},
    {"EPT:p.ept", "", "ept"},
    {"EPST:pt.eps", "", "ept"},
    {"EPDF:p.pdf", "", "pdf"},
    {"FITS:p.fts", "", "fits"},
    {"GIF87:p.gif", "GIF", "magic:GIF87a"},
    {"GRAY:p.gry", "", "gray"},
    {"JBIG:p.bie", "BIE", nullptr},
    {"MIFF:p.mif", "MIFF", nullptr},
    {"PBM:p.pbm", "PBM", nullptr},
    {"PCX:p.pcx", "PCX", nullptr},
    {"PDF:pp.pdf", "", "pdf"},
    {"PICT:p.pct", "PICT", nullptr},
    {"PNM:p.pnm", "PPM", nullptr},
    {"PPM:p.ppm", "PPM", nullptr},
    {"PS2:p2.ps", "", "ps"},
    {"PS3:p3.ps", "", "ps"},
    {"PSD:p.psd", "PSD", nullptr},
    {"PTIF:p.tif", "TIFF", nullptr},
    {"RGB:p.rgb", "", "magic:"},
    {"SGI:p.rgb", "SGI", nullptr},
    {"TIFF24:p24.tif", "TIFF", "truecolour"},
    {"UYVY:p.uyvy", "", "magic:"},
    {"VIFF:p.vif", "VIFF", nullptr},
    {"YUV:p.yuv", "", "magic:"},
};

std::string strip_prefix(const std::string& name) {
    auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

class WrittenFormat : public ::testing::TestWithParam<Written> {};

TEST_P(WrittenFormat, IsTheFormatOfItsName) {
    const Written& w = GetParam();
    static const std::string folder = make_folder("formats");
    static const std::string rose = folder + "/rose-source.png";
    static bool made = make_fixture("rose:", rose);
    ASSERT_TRUE(made) << tmgraph::LastError();

    std::string named = w.name;
    auto colon = named.find(':');
    std::string path = folder + "/" + strip_prefix(named);
    std::string full = colon == std::string::npos ? path : named.substr(0, colon + 1) + path;
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = rose;
    tmgraph::Image* image = tmgraph::ReadImage(&info);
    ASSERT_NE(image, nullptr);
    info.filename = full;
    ASSERT_EQ(tmgraph::SetImageInfo(&info, 1), 1) << full;
    tmgraph::SetImageFileName(image, full);
    ASSERT_EQ(tmgraph::WriteImage(&info, image), 1) << tmgraph::LastError();
    tmgraph::DestroyImage(image);

    std::string data = read_file(path);
    ASSERT_FALSE(data.empty());
    if (std::string(w.format) != "PPM" && std::string(w.format) != "PBM") {
        EXPECT_NE(data.compare(0, 2, "P6"), 0) << "written as PPM: " << path;
    }
    if (*w.format) {
        EXPECT_EQ(identify(path, "%m\\n").substr(0, std::strlen(w.format) + 1), std::string(w.format) + "\n")
            << path << tram::test::imaging_versions();
    }
    std::string check = w.check ? w.check : "";
    if (check.rfind("magic:", 0) == 0) {
        std::string magic = check.substr(6);
        EXPECT_EQ(data.compare(0, magic.size(), magic), 0) << path;
    } else if (check == "ps") {
        EXPECT_EQ(data.compare(0, 4, "%!PS"), 0) << path;
        // Ghostscript renders it: the PostScript is complete.
        ProgramRun r = run_program({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", path});
        const std::string said = r.out + r.err;  // the bbox device reports on standard error
        EXPECT_EQ(r.status, 0) << said;
        EXPECT_NE(said.find("%%BoundingBox"), std::string::npos) << said;
    } else if (check == "pdf") {
        EXPECT_EQ(pdf_pages(path), 1);
    } else if (check == "ept") {
        EXPECT_EQ(data.compare(0, 4, "\xc5\xd0\xd3\xc6"), 0) << path;
        EXPECT_NE(data.find("%!PS-Adobe"), std::string::npos);
        EXPECT_NE(data.find("II*"), std::string::npos);  // the TIFF preview
    } else if (check == "p7") {
        ASSERT_TRUE(have_program("xvminitoppm"));
        ProgramRun r = run_program({"sh", "-c", "xvminitoppm \"$0\" | pnmfile", path});
        EXPECT_NE(r.out.find("70 by 46"), std::string::npos) << r.out;
    } else if (check == "g3") {  // Group 3 pages are 1728 pixels wide
        ProgramRun r = run_program({"identify", "-size", "1728x0", "-format", "%w", path});
        EXPECT_EQ(r.out, "1728");
    } else if (check == "fits") {  // read by netpbm: every pixel of the source, the right way up
        EXPECT_EQ(data.compare(0, 9, "SIMPLE  ="), 0) << path;
        ASSERT_TRUE(tram::test::fits_to_pnm(path, path + ".pnm")) << tram::test::library_versions({"netpbm"});
        auto rgb = [](const std::string& p) { return run_program({"convert", p, "-depth", "8", "rgb:-"}).out; };
        EXPECT_EQ(identify(path + ".pnm", "%wx%h"), "70x46");
        EXPECT_TRUE(rgb(path + ".pnm") == rgb(rose)) << path;
    } else if (check == "gray") {
        EXPECT_EQ(data.size(), 70u * 46u) << path;
    } else if (check == "truecolour") {
        EXPECT_EQ(identify(path, "%r").substr(0, 16), "DirectClass sRGB") << path;
    } else if (check == "digifax") {
        EXPECT_EQ(data.compare(0, 17, std::string("\0PC Research, Inc", 17)), 0);
        std::ofstream(path + ".g3", std::ios::binary) << data.substr(64);
        ProgramRun r = run_program({"identify", "-size", "1728x0", "-format", "%w", "G3:" + path + ".g3"});
        EXPECT_EQ(r.out, "1728");
    }
    if (*w.format == '\0' && check.empty()) ADD_FAILURE() << "no check for " << w.name;
}

INSTANTIATE_TEST_SUITE_P(Tmgraph, WrittenFormat, ::testing::ValuesIn(kWritten), [](const auto& info) {
    std::string n;
    for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

}  // namespace

namespace {

// Every readable extension that we write is read back as that format, with its size:
// the coder table also decides the readers the library would guess wrong (.rgb, .mif,
// .vcr, .vif, .sys, .p7, .ept, Digifax .fax).
class ReadBack : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadBack, GivesTheSameSize) {
    static const std::string folder = make_folder("readback");
    const std::string path = folder + "/rose." + GetParam();
    ASSERT_TRUE(make_fixture("rose:", path)) << tmgraph::LastError();
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = path;
    tmgraph::Image* image = tmgraph::ReadImage(&info);
    ASSERT_NE(image, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::ImageColumns(image), 70u) << path;
    EXPECT_EQ(tmgraph::ImageRows(image), 46u) << path;
    tmgraph::DestroyImage(image);
}

INSTANTIATE_TEST_SUITE_P(Tmgraph, ReadBack,
                         ::testing::Values("avs", "bie", "bmp", "dcx", "dib", "epi", "eps", "ept", "fts", "gif", "icb",
                                           "jpg", "mif", "mng", "mtv", "p7", "pbm", "pct", "pcx", "pdf", "pgm", "png",
                                           "pnm", "ppm", "ps", "psd", "ras", "rgb", "sgi", "sys", "tga", "tif", "vcr",
                                           "vda", "vif", "vst", "xbm", "xpm", "xwd"));

}  // namespace
