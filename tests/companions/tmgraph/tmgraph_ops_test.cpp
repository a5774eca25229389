// The classic operations: our codecs read back what independent tools write, colour
// names, geometry texts, adjoin rules, the coder policy and the resource limits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "image_tools.h"

using namespace imgtest;

namespace {

tmgraph::Image* read(const std::string& name) {
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = name;
    return tmgraph::ReadImage(&info);
}

int write(tmgraph::Image* image, const std::string& name, bool adjoin = true) {
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.adjoin = adjoin;
    info.filename = name;
    tmgraph::SetImageInfo(&info, 1);
    tmgraph::SetImageFileName(image, name);
    return tmgraph::WriteImage(&info, image);
}

TEST(TmgraphDigifax, PagesCarryTheHeaderTheFaxSplitterLooksFor) {
    std::string dir = make_folder("digifax");
    tmgraph::Image* pages = read("rose:");
    pages = tmgraph::AppendImageList(pages, read("logo:"));
    pages = tmgraph::AppendImageList(pages, read("granite:"));
    ASSERT_EQ(tmgraph::GetImageListLength(pages), 3u);
    ASSERT_EQ(write(pages, "DIGIFAX:" + dir + "/three.fax"), 1) << tmgraph::LastError();
    tmgraph::DestroyImage(pages);

    std::string data = read_file(dir + "/three.fax");
    const std::string mark("\0PC Research, Inc", 17);
    std::vector<std::size_t> at;
    for (std::size_t p = data.find(mark); p != std::string::npos; p = data.find(mark, p + 1)) at.push_back(p);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], 0u);
    EXPECT_EQ(data[24], 3);          // page count on the first page
    EXPECT_EQ(data[at[2] + 26], 3);  // page number
    // Each page is Group 3 data that the library's fax reader decodes at 1728 pixels.
    for (std::size_t i = 0; i < at.size(); ++i) {
        std::size_t end = i + 1 < at.size() ? at[i + 1] : data.size();
        std::string page = dir + "/page" + std::to_string(i) + ".g3";
        std::ofstream(page, std::ios::binary) << data.substr(at[i] + 64, end - at[i] - 64);
        ProgramRun r = run_program({"identify", "-size", "1728x0", "-format", "%w", "G3:" + page});
        EXPECT_EQ(r.out, "1728") << i;
    }
    // And our reader gives the three pages back.
    tmgraph::Image* back = read(dir + "/three.fax");
    ASSERT_NE(back, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::GetImageListLength(back), 3u);
    EXPECT_EQ(tmgraph::ImageColumns(back), 1728u);
    tmgraph::DestroyImage(back);
}

TEST(TmgraphDigifax, ReadsWhatGhostscriptWrites) {
    std::string dir = make_folder("digifax-gs");
    std::ofstream(dir + "/two.ps") << "%!PS\n/Helvetica findfont 40 scalefont setfont\n"
                                      "100 400 moveto (One) show showpage\n100 400 moveto (Two) show showpage\n";
    ProgramRun r = run_program({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=dfaxhigh",
                                "-sOutputFile=" + dir + "/two.fax", dir + "/two.ps"});
    ASSERT_EQ(r.status, 0);
    tmgraph::Image* pages = read(dir + "/two.fax");
    ASSERT_NE(pages, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::GetImageListLength(pages), 2u);
    EXPECT_EQ(tmgraph::ImageColumns(pages), 1728u);
    EXPECT_GT(tmgraph::ImageRows(pages), 1000u);
    tmgraph::DestroyImage(pages);
}

TEST(TmgraphP7, ThumbnailRoundTrip) {
    std::string dir = make_folder("p7");
    tmgraph::Image* rose = read("rose:");
    ASSERT_EQ(write(rose, dir + "/rose.p7"), 1);
    tmgraph::DestroyImage(rose);
    // netpbm reads it, and so do we.
    ProgramRun r = run_program({"sh", "-c", "xvminitoppm \"$0\" | pnmfile", dir + "/rose.p7"});
    EXPECT_NE(r.out.find("70 by 46"), std::string::npos) << r.out;
    tmgraph::Image* back = read(dir + "/rose.p7");
    ASSERT_NE(back, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::ImageColumns(back), 70u);
    EXPECT_EQ(tmgraph::ImageRows(back), 46u);
    tmgraph::DestroyImage(back);
    // Wider than the library's width limit: a reason, not a failed assertion in the library.
    std::ofstream(dir + "/wide.p7", std::ios::binary) << "P7 332\n#END_OF_COMMENTS\n65535 2 255\n"
                                                      << std::string(65535 * 2, '\0');
    EXPECT_EQ(read(dir + "/wide.p7"), nullptr);
    EXPECT_NE(tmgraph::LastError().find("65535 x 2 pixels"), std::string::npos) << tmgraph::LastError();
}

TEST(TmgraphColours, CustomNamesThenLibraryNames) {
    struct Case {
        uint16_t r, g, b;
        const char* name;
    };
    const Case kCases[] = {{255, 128, 128, "qx_1"},
                           {0, 1, 217, "qx_49"},
                           {192, 192, 192, "qx_46"},
                           {255, 165, 0, "orange"},
                           {1, 2, 3, "#010203"}};
    for (const Case& c : kCases) {
        char name[tmgraph::kColourNameSize] = {};
        EXPECT_EQ(tmgraph::QueryColorName({c.r, c.g, c.b}, name), 1);
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(tmgraph::custom_colours().size(), 49u);
}

TEST(TmgraphColours, TransparentTakesOurNames) {
    std::string dir = make_folder("transparent");
    tmgraph::Image* logo = read("logo:");  // white background: qx_48
    std::vector<std::string> v = {"Tramorine", "x", "-transparent", "qx_48"};
    std::vector<char*> argv;
    for (auto& s : v) argv.push_back(s.data());
    argv.push_back(nullptr);
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    EXPECT_EQ(tmgraph::MogrifyImages(&info, 3, argv.data(), &logo), 1);
    ASSERT_EQ(write(logo, dir + "/t.png"), 1);
    tmgraph::DestroyImage(logo);
    EXPECT_EQ(identify(dir + "/t.png", "%A %[fx:p{0,0}.a]"), "True 0");
}

TEST(TmgraphTexts, GeometryAndComparison) {
    EXPECT_TRUE(tmgraph::IsGeometry("640x480!"));
    EXPECT_TRUE(tmgraph::IsGeometry("72"));
    EXPECT_FALSE(tmgraph::IsGeometry("large"));
    EXPECT_EQ(tmgraph::PostscriptGeometry("A4"), "595x842>");  // shrink-only, as the library gives it
    EXPECT_EQ(tmgraph::PostscriptGeometry("100"), "100");
    EXPECT_EQ(tmgraph::Latin1Compare("GRAY", "gray"), 0);
    EXPECT_LT(tmgraph::Latin1Compare("cmy", "cmyk"), 0);
}

// Options before an input set the record: named by their first characters, each value
// tested, either sign restoring the default first.
TEST(TmgraphOptions, RecordOptionsByTheirFirstCharacters) {
    struct Case {
        const char* name;
        char sign;
        const char* value;
        bool ok;
        std::function<bool(const tmgraph::ImageInfo&)> holds;
    };
    const Case cases[] = {
        {"interlace", '-', "line", true, [](auto& i) { return i.interlace == tmgraph::kLineInterlace; }},
        {"int", '-', "Partition", true, [](auto& i) { return i.interlace == tmgraph::kPartitionInterlace; }},
        {"interlace", '-', "sideways", true, [](auto& i) { return i.interlace == tmgraph::kUndefinedInterlace; }},
        {"interlace", '+', nullptr, true, [](auto& i) { return i.interlace == tmgraph::kNoInterlace; }},
        {"colorspace", '-', "GRAY", true, [](auto& i) { return i.colorspace == 2; }},
        {"colorspace", '-', "srgb", true, [](auto& i) { return i.colorspace == 12; }},
        {"quality", '-', "40", true, [](auto& i) { return i.quality == 40; }},
        {"quality", '+', nullptr, true, [](auto& i) { return i.quality == 75; }},
        {"quality", '-', "high", false, nullptr},
        {"quality", '-', nullptr, false, nullptr},
        {"density", '-', "large", false, nullptr},
        {"page", '-', "A4", true, [](auto& i) { return i.page == "595x842>"; }},
        {"mono", '-', nullptr, true, [](auto& i) { return i.monochrome; }},
        {"adjoin", '+', nullptr, true, [](auto& i) { return !i.adjoin; }},
        {"size", '-', "640x480", true, [](auto& i) { return i.size == "640x480"; }},
    };
    for (const Case& c : cases) {
        const tmgraph::Option* o = tmgraph::FindRecordOption(c.name);
        ASSERT_NE(o, nullptr) << c.name;
        tmgraph::ImageInfo info;
        tmgraph::GetImageInfo(&info);
        info.quality = 10;
        EXPECT_EQ(tmgraph::SetRecordOption(&info, *o, c.sign, c.value), c.ok) << c.sign << c.name;
        if (c.holds) {
            EXPECT_TRUE(c.holds(info)) << c.sign << c.name << " " << (c.value ? c.value : "");
        }
    }
    // "colors" is named whole; the options left to MogrifyImages set nothing in the record
    // but still say that a value follows them.
    EXPECT_EQ(tmgraph::FindRecordOption("color"), nullptr);
    for (const char* name : {"comment", "label", "compress", "compression"}) {
        EXPECT_EQ(tmgraph::FindRecordOption(name), nullptr) << name;
        ASSERT_NE(tmgraph::FindOption(name), nullptr) << name;
        EXPECT_EQ(tmgraph::FindOption(name)->value, tmgraph::OptionValue::Text) << name;
    }
    EXPECT_EQ(tmgraph::FindOption("inter"), nullptr);
}

TEST(TmgraphSetImageInfo, AdjoinFollowsTheNameAndTheFormat) {
    struct Case {
        const char* name;
        const char* magick;
        bool adjoin;
    };
    const Case kCases[] = {{"/o/a.gif", "GIF", true},         {"/o/a%04d.gif", "GIF", false},
                           {"/o/a.jpg", "JPEG", false},       {"BMP24:/o/a.bmp", "BMP3", false},
                           {"TIFF24:/o/a.tif", "TIFF", true}, {"/o/a.mif", "MIFF", true},
                           {"DIGIFAX:/o/a.fax", "FAX", true}, {"/o/a.vcr", "VICAR", false}};
    for (const Case& c : kCases) {
        tmgraph::ImageInfo info;
        tmgraph::GetImageInfo(&info);
        info.filename = c.name;
        EXPECT_EQ(tmgraph::SetImageInfo(&info, 1), 1) << c.name;
        EXPECT_EQ(info.magick, c.magick) << c.name;
        EXPECT_EQ(info.adjoin, c.adjoin) << c.name;
    }
    tmgraph::ImageInfo unknown;
    tmgraph::GetImageInfo(&unknown);
    unknown.filename = "/o/a.qqq";  // never written as PPM by default
    EXPECT_EQ(tmgraph::SetImageInfo(&unknown, 1), 0);
}

TEST(TmgraphPolicy, ScriptAndNetworkCodersAreRefused) {
    std::string dir = make_folder("policy");
    std::ofstream(dir + "/words.txt") << "secret words\n";
    for (const char* prefix : {"TEXT:", "MSL:", "URL:", "LABEL:"}) {
        EXPECT_EQ(read(prefix + dir + "/words.txt"), nullptr) << prefix;
        EXPECT_NE(tmgraph::LastError().find("not allowed"), std::string::npos) << tmgraph::LastError();
    }
}

TEST(TmgraphLimits, HugeDimensionsFailWithAReason) {
    std::string dir = make_folder("limits");
    std::string header = "P5\n40000 40000\n255\n";
    std::ofstream(dir + "/huge.pgm", std::ios::binary) << header << std::string(4096, '\x80');
    EXPECT_EQ(read(dir + "/huge.pgm"), nullptr);
    EXPECT_FALSE(tmgraph::LastError().empty());
    EXPECT_NE(tmgraph::LastError().find("huge.pgm"), std::string::npos) << tmgraph::LastError();
}

TEST(TmgraphRead, MissingFileAndPrefixedNames) {
    EXPECT_EQ(read("/no/such/file.png"), nullptr);
    EXPECT_NE(tmgraph::LastError().find("no such file"), std::string::npos);
    std::string dir = make_folder("prefixed");
    ASSERT_TRUE(make_fixture("rose:", dir + "/rose.tif"));
    std::rename((dir + "/rose.tif").c_str(), (dir + "/CAM.KDC").c_str());
    tmgraph::Image* kdc = read("TIFF:" + dir + "/CAM.KDC");
    ASSERT_NE(kdc, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::ImageColumns(kdc), 70u);
    tmgraph::DestroyImage(kdc);
    // A Silicon Graphics file named .rgb is read as one (the library alone takes raw RGB).
    ASSERT_TRUE(make_fixture("rose:", dir + "/rose.rgb"));
    tmgraph::Image* sgi = read(dir + "/rose.rgb");
    ASSERT_NE(sgi, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::ImageRows(sgi), 46u);
    tmgraph::DestroyImage(sgi);
}

// A name that says nothing or the wrong thing: the content decides, as the library would
// decide for the file itself, also for a file the library reads through a decompressor and
// for one shorter than the bytes a format is told by.
TEST(TmgraphRead, TheContentTellsTheFormat) {
    std::string dir = make_folder("by-content");
    ASSERT_TRUE(make_fixture("rose:", dir + "/rose.png"));
    ASSERT_TRUE(make_fixture("rose:", dir + "/rose.ppm"));
    std::rename((dir + "/rose.png").c_str(), (dir + "/png-named.jpg").c_str());
    std::rename((dir + "/rose.ppm").c_str(), (dir + "/no-extension").c_str());
    ASSERT_EQ(run_program({"gzip", "-k", "-n", dir + "/no-extension"}).status, 0);
    std::rename((dir + "/no-extension.gz").c_str(), (dir + "/gzipped.pcx").c_str());
    std::ofstream(dir + "/tiny.dat", std::ios::binary) << "P1\n3 2\n0 1 0\n1 0 1\n";
    struct Case {
        const char* file;
        std::size_t columns, rows;
    };
    for (const Case& c : {Case{"png-named.jpg", 70, 46}, Case{"no-extension", 70, 46}, Case{"gzipped.pcx", 70, 46},
                          Case{"tiny.dat", 3, 2}}) {
        tmgraph::Image* image = read(dir + "/" + c.file);
        ASSERT_NE(image, nullptr) << c.file << ": " << tmgraph::LastError();
        EXPECT_EQ(tmgraph::ImageColumns(image), c.columns) << c.file;
        EXPECT_EQ(tmgraph::ImageRows(image), c.rows) << c.file;
        tmgraph::DestroyImage(image);
    }
}

}  // namespace

namespace {

TEST(TmgraphFax, GroupThreeFilesAreFaxWideBothWays) {
    std::string dir = make_folder("g3");
    tmgraph::Image* rose = read("rose:");
    ASSERT_EQ(write(rose, dir + "/rose.fax"), 1);
    tmgraph::DestroyImage(rose);
    tmgraph::Image* back = read(dir + "/rose.fax");  // no header: plain Group 3
    ASSERT_NE(back, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::ImageColumns(back), 1728u);
    EXPECT_EQ(tmgraph::ImageRows(back), 46u);
    tmgraph::DestroyImage(back);
}

}  // namespace

namespace {

// An offset without a page format ("+0+0") must still give each page a size: the PDF
// writer would otherwise take an unset one, and no reader opens the file.
TEST(TmgraphPage, AnOffsetAloneGivesEachPageItsPicturesSize) {
    std::string dir = make_folder("page-offset");
    tmgraph::Image* pages = tmgraph::AppendImageList(read("rose:"), read("logo:"));
    ASSERT_EQ(tmgraph::GetImageListLength(pages), 2u);
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = "PDF:" + dir + "/two.pdf";
    tmgraph::SetImageInfo(&info, 1);
    info.page = tmgraph::PostscriptGeometry("+0+0");
    for (tmgraph::Image* p = pages; p; p = tmgraph::NextImage(p)) tmgraph::SetImageFileName(p, info.filename);
    ASSERT_EQ(tmgraph::WriteImage(&info, pages), 1) << tmgraph::LastError();
    tmgraph::DestroyImage(pages);

    ProgramRun sizes = run_program({"pdfinfo", "-f", "1", "-l", "2", dir + "/two.pdf"});
    ASSERT_EQ(sizes.status, 0) << sizes.err;
    EXPECT_NE(sizes.out.find("Page    1 size:  70 x 46 pts"), std::string::npos) << sizes.out;
    EXPECT_NE(sizes.out.find("Page    2 size:  640 x 480 pts"), std::string::npos) << sizes.out;
    tmgraph::Image* back = read(dir + "/two.pdf");
    ASSERT_NE(back, nullptr) << tmgraph::LastError();
    EXPECT_EQ(tmgraph::GetImageListLength(back), 2u);
    EXPECT_EQ(tmgraph::ImageColumns(back), 70u);
    tmgraph::DestroyImage(back);
}

}  // namespace
