// Real conversions through imaging_convert from fixtures made at test time, each checked
// with an independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/format_numbers.h"
#include "../../companions/tmgraph/image_tools.h"
#include "convert/routes/imaging.h"
#include "scripted_host.h"

using namespace tram;
using namespace imgtest;
namespace fs = std::filesystem;

namespace {

class Imaging : public ::testing::Test {
protected:
    std::string dir, out;
    std::string rose, logo, anim;  // 70x46 PNG, 640x480 GIF, 3-frame GIF
    BatchState batch;
    Settings settings;
    test::ScriptedHost host;

    void SetUp() override {
        dir = make_folder("imaging-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        out = dir + "/out";
        fs::create_directories(out);
        rose = dir + "/rose.png";
        logo = dir + "/logo.gif";
        anim = dir + "/anim.gif";
        ASSERT_TRUE(make_fixture("rose:", rose));
        ASSERT_TRUE(make_fixture("logo:", logo));
        ASSERT_EQ(run_program({"convert", "rose:", "granite:", "netscape:", "-resize", "60x40!", anim}).status, 0);
        batch.tempFolder = dir + "/work/";
        fs::create_directories(batch.tempFolder);
        settings.gif.color = settings.png.color = 0xFFFFFFFF;
        host.createProgress(ProgressBars::One, 1);
    }
    std::vector<int> fileBar() const { return host.dialog->values(kCmdFileProgress); }

    int convert(FormatCode code, const std::string& source, const std::string& target,
                std::vector<std::string> selection = {}) {
        batch.targetCode = code;
        batch.selection.paths = selection.empty() ? std::vector<std::string>{source} : selection;
        ImagingRoute route{batch, settings, host, out, nullptr, {}, {}};
        return imaging_convert(route, source, target, true);
    }
    std::vector<std::string> frames(const std::string& format, const std::string& file) {
        std::vector<std::string> lines;
        std::istringstream in(identify(file, format + "\\n"));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

struct Case {
    const char* name;
    FormatCode code;
    const char* target;  // in the out folder
    std::function<void(Settings&)> set;
    const char* format;  // identify -format
    const char* expected;
};

// One conversion per coder prefix of the vectors and per option they carry.
const Case kCases[] = {
    {"avs", FormatCode(2), "r.avs", [](Settings&) {}, "%m %wx%h", "AVS 70x46"},
    {"bmp24_rle", FormatCode(4), "r.bmp",
     [](Settings& s) {
         s.bmp.nbcolors = 255;
         s.bmp.compress = 1;
     },
     "%m %r", "BMP3 DirectClass sRGB "},
    {"bmp_geometry_16", FormatCode(4), "g.bmp",
     [](Settings& s) {
         s.bmp.nbcolors = 16;
         s.bmp.width = 64;
         s.bmp.height = 32;
     },
     "%m %wx%h %k", "BMP 64x32 16"},
    {"bmp_mono", FormatCode(4), "m.bmp", [](Settings& s) { s.bmp.nbcolors = 2; }, "%m %k", "BMP 2"},
    {"dib", FormatCode(13), "r.dib", [](Settings&) {}, "%m %wx%h", "BMP 70x46"},
    {"fits", FormatCode(22), "r.fts", [](Settings&) {}, "%m %wx%h", "PPM 70x46"},  // read by netpbm
    {"gif_colors", FormatCode(24), "c.gif", [](Settings& s) { s.gif.nbcolors = 8; }, "%m %k", "GIF 8"},
    {"gif_transparent_comment", FormatCode(24), "t.gif",  // from logo: white is qx_48
     [](Settings& s) {
         s.gif.transparency = 1;
         s.gif.color = 0x00FFFFFF;
         s.gif.comment = 1;
         s.gif.commentTxt = "made here";
     },
     "%m %A %c", "GIF True made here"},
    {"gif87", FormatCode(24), "o.gif", [](Settings& s) { s.gif.type = 31; }, "%m", "GIF"},
    {"gray", FormatCode(32), "r.gry", [](Settings&) {}, "", ""},
    {"jpeg_gray_quality", FormatCode(43), "r.jpg",
     [](Settings& s) {
         s.jpeg.colorspace = 100;
         s.jpeg.quality = 50;
         s.jpeg.interlace = 1;
     },
     "%m %[colorspace] %Q %[interlace]", "JPEG Gray 50 JPEG"},
    {"jpeg_comment", FormatCode(43), "c.jpg",
     [](Settings& s) {
         s.jpeg.comment = 1;
         s.jpeg.commentTxt = "hello";
         s.jpeg.quality = 90;
     },
     "%m %c %Q", "JPEG hello 90"},
    {"pbm", FormatCode(49), "r.pbm", [](Settings&) {}, "%m %wx%h", "PBM 70x46"},
    {"pict", FormatCode(52), "r.pct", [](Settings&) {}, "%m %wx%h", "PICT 70x46"},
    {"pcx", FormatCode(53), "r.pcx", [](Settings&) {}, "%m %wx%h", "PCX 70x46"},
    {"png_options", FormatCode(62), "r.png",
     [](Settings& s) {
         s.png.nbcolors = 4;
         s.png.interlace = 1;
         s.png.comment = 1;
         s.png.commentTxt = "pc";
     },
     "%m %k %c %[Software]", "PNG 4 pc Tramorine"},
    {"png_transparent_qx", FormatCode(62), "q.png",
     [](Settings& s) {
         s.png.transparency = 1;
         s.png.color = 0x00FFFFFF;
     },
     "%m %A %wx%h", "PNG True 640x480"},
    {"ppm", FormatCode(63), "r.ppm", [](Settings&) {}, "%m %wx%h", "PPM 70x46"},
    {"psd", FormatCode(65), "r.psd", [](Settings&) {}, "%m %wx%h", "PSD 70x46"},
    {"sgi", FormatCode(68), "r.rgb", [](Settings&) {}, "%m %wx%h", "SGI 70x46"},
    {"logo", FormatCode(156), "logo.sys", [](Settings&) {}, "%m %wx%h %k", "BMP 320x400 256"},
    {"tga_rle", FormatCode(80), "r.tga", [](Settings& s) { s.targa.compression = 1; }, "%m %C", "TGA RLE"},
    {"tiff_group4_copyright", FormatCode(81), "r.tif",
     [](Settings& s) {
         s.tiff.compression = 13;
         s.tiff.copyright = 1;
         s.tiff.copyrightTxt = "(c) us";
     },
     "%m %C %k %l %[tiff:copyright]", "TIFF Group4 2 fait par Tramorine (c) us"},
    {"tiff24_lzw", FormatCode(81), "t.tif",
     [](Settings& s) {
         s.tiff.compression = 3;
         s.tiff.nbcolors = 255;
     },
     "%m %C %r", "TIFF LZW DirectClass sRGB "},
    // The codes the TIFF dialog stores for its "JPEG" and "RunLength Encoding" entries.
    {"tiff24_jpeg", FormatCode(81), "j.tif",
     [](Settings& s) {
         s.tiff.compression = 43;
         s.tiff.nbcolors = 255;
     },
     "%m %C", "TIFF JPEG"},
    {"tiff_runlength", FormatCode(81), "l.tif",
     [](Settings& s) {
         s.tiff.compression = 10;
         s.tiff.nbcolors = 2;
     },
     "%m %C", "TIFF RLE"},
    {"ptif", FormatCode(177), "p.tif", [](Settings&) {}, "%m %wx%h", "TIFF 70x46"},
    {"yuv", FormatCode(89), "r.yuv", [](Settings&) {}, "", ""},
    {"viff", FormatCode(93), "r.vif", [](Settings&) {}, "%m %wx%h", "VIFF 70x46"},
    {"rgb_raw", FormatCode(96), "raw.rgb", [](Settings&) {}, "", ""},
    {"pnm", FormatCode(106), "r.pnm", [](Settings&) {}, "%m %wx%h", "PPM 70x46"},
    {"jbig", FormatCode(126), "r.bie", [](Settings&) {}, "%m %wx%h", "BIE 70x46"},
    {"miff_bzip", FormatCode(127), "r.mif", [](Settings& s) { s.miff.compression = 14; }, "%m %C", "MIFF BZip"},
    {"xpm_by_extension", FormatCode(87), "r.xpm", [](Settings&) {}, "%m %wx%h", "XPM 70x46"},
};

TEST_F(Imaging, EveryCoderPrefixWritesItsFormat) {
    for (const Case& c : kCases) {
        Settings s;
        s.gif.color = s.png.color = 0xFFFFFFFF;
        c.set(s);
        settings = s;
        const std::string target = out + "/" + c.target;
        const bool fromLogo = std::string(c.name).find("transparent") != std::string::npos;
        ASSERT_EQ(convert(c.code, fromLogo ? logo : rose, target), 1) << c.name;
        if (c.code == 32) {
            EXPECT_EQ(fs::file_size(target), 70u * 46u) << c.name;
        } else if (c.code == 96) {
            EXPECT_EQ(fs::file_size(target), 70u * 46u * 3u) << c.name;
        } else if (c.code == 89) {
            // 4:2:0 samples: a full luma plane and two quarter chroma planes.
            EXPECT_EQ(fs::file_size(target), 70u * 46u * 3u / 2u) << c.name;
        } else if (c.code == 22) {  // colour: three planes, which fitstopnm makes one picture
            ASSERT_TRUE(tram::test::fits_to_pnm(target, target + ".pnm")) << tram::test::library_versions({"netpbm"});
            EXPECT_EQ(identify(target + ".pnm", c.format), c.expected) << c.name;
        } else {
            // PSD holds a composite and a layer: the first image.
            EXPECT_EQ(identify(target + "[0]", c.format), c.expected) << c.name << tram::test::imaging_versions();
        }
    }
}

TEST_F(Imaging, PostScriptAndPdfAreWrittenAndReadBack) {
    settings.pdf.formatPage = "a4";
    ASSERT_EQ(convert(FormatCode(56), rose, out + "/r.pdf"), 1);
    EXPECT_EQ(pdf_pages(out + "/r.pdf"), 1);
    ASSERT_EQ(convert(FormatCode(64), rose, out + "/r.ps"), 1);
    ASSERT_EQ(convert(FormatCode(17), logo, out + "/l.eps"), 1);
    ASSERT_EQ(convert(FormatCode(178), rose, out + "/r2.ps"), 1);
    ASSERT_EQ(convert(FormatCode(135), rose, out + "/r.ept"), 1);
    // Read back through the route: PDF, PS, EPS and EPT to PNG.
    const char* back[] = {"/r.pdf", "/r.ps", "/l.eps", "/r2.ps", "/r.ept"};
    for (const char* name : back) {
        const std::string png = out + name + ".png";
        ASSERT_EQ(convert(FormatCode(62), out + name, png), 1) << name << " " << tmgraph::LastError();
        std::string size = identify(png, "%m %w");
        EXPECT_EQ(size.substr(0, 3), "PNG") << name;
        EXPECT_GT(std::atoi(size.c_str() + 4), 40) << name;
    }
    EXPECT_EQ(identify(out + "/l.eps.png", "%wx%h"), "640x480");
}

// A PDF page takes the page format; an encapsulated PDF's page is the picture's own box,
// whatever the page format says.
TEST_F(Imaging, EncapsulatedPdfPageIsThePicturesBox) {
    if (!tram::test::have_program("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
    settings.pdf.formatPage = "a4";
    settings.pdf.x = 100;
    settings.pdf.y = 200;
    auto page_size = [](const std::string& pdf) {
        const tram::test::ProgramRun r = tram::test::run_program({"pdfinfo", pdf});
        const size_t at = r.out.find("Page size:");
        return at == std::string::npos ? r.out : r.out.substr(at + 10, r.out.find(" pts", at) - at - 10);
    };
    ASSERT_EQ(convert(FormatCode(56), rose, out + "/page.pdf"), 1);
    const std::string a4 = page_size(out + "/page.pdf");  // turned to the picture's orientation
    EXPECT_TRUE(a4.find("842 x 595") != std::string::npos || a4.find("595 x 842") != std::string::npos) << a4;
    ASSERT_EQ(convert(FormatCode(165), rose, out + "/box.pdf"), 1);
    EXPECT_NE(page_size(out + "/box.pdf").find("70 x 46"), std::string::npos) << page_size(out + "/box.pdf");
    EXPECT_EQ(pdf_pages(out + "/box.pdf"), 1);
}

TEST_F(Imaging, NumberedFramesWithExtractAll) {
    batch.extractAll = true;
    ASSERT_EQ(convert(FormatCode(62), anim, out + "/anim.png"), 1);
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/anim%04d.png", i);
        EXPECT_EQ(identify(out + name, "%m %wx%h"), "PNG 60x40") << name;
    }
    EXPECT_FALSE(fs::exists(out + "/anim0003.png"));
    EXPECT_FALSE(fs::exists(out + "/anim.png"));
    EXPECT_EQ(batch.multiFrameCount, 3);

    ASSERT_EQ(convert(FormatCode(81), anim, out + "/anim.tif"), 1);
    EXPECT_EQ(frames("%m", out + "/anim0002.tif"), std::vector<std::string>{"TIFF"});

    ASSERT_EQ(convert(FormatCode(63), anim, out + "/anim.ppm"), 1);
    EXPECT_EQ(identify(out + "/anim0001.ppm", "%m"), "PPM");
    ASSERT_EQ(convert(FormatCode(63), anim, batch.tempFolder + "frame.ppm"), 1);  // the film frames
    EXPECT_EQ(identify(batch.tempFolder + "Tramorine0001.ppm", "%m"), "PPM");
}

TEST_F(Imaging, SingleTargetHoldsEveryInput) {
    batch.singleTarget = true;
    const std::vector<std::string> three = {rose, logo, anim};
    struct Target {
        FormatCode code;
        const char* name;
        std::size_t frames;
    };
    const Target targets[] = {{FormatCode(24), "all.gif", 5},
                              {FormatCode(81), "all.tif", 5},
                              {FormatCode(12), "all.dcx", 5},
                              {FormatCode(134), "all.mng", 5}};
    for (const Target& t : targets) {
        ASSERT_EQ(convert(t.code, rose, out + "/" + t.name, three), 1) << t.name;
        EXPECT_EQ(frames("%m", out + "/" + t.name).size(), t.frames) << t.name;
    }
    EXPECT_EQ(frames("%T", out + "/all.gif").front(), "100");  // delay 100 when the interval is 0
    ASSERT_EQ(convert(FormatCode(56), rose, out + "/all.pdf", three), 1);
    EXPECT_EQ(pdf_pages(out + "/all.pdf"), 5);
}

TEST_F(Imaging, UnreadableOnlyInputAsksAndCancelGives255) {
    const std::string bad = dir + "/bad.png";
    std::ofstream(bad) << "not a picture";
    host.answers = {BoxAnswer::Cancel};
    EXPECT_EQ(convert(FormatCode(62), bad, out + "/bad.png.png"), 255);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "The file " + bad + " cannot be read by Tramorine");
    EXPECT_EQ(host.messages[0].icon, BoxIcon::Error);
    EXPECT_EQ(host.messages[0].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(host.messages[0].owner, BoxOwner::Progress);
    host.answers = {BoxAnswer::Ok};
    EXPECT_EQ(convert(FormatCode(62), bad, out + "/bad.png.png"), 0);
    EXPECT_FALSE(fs::exists(out + "/bad.png.png"));
    // No pause-and-reset after a failure, but 40 was sent before reading.
    EXPECT_EQ(fileBar().front(), 40);
}

TEST_F(Imaging, UnreadableInputInABatchAsksToContinue) {
    const std::string bad = dir + "/bad.gif";
    std::ofstream(bad) << "GIF89a broken";
    host.answers = {BoxAnswer::Yes};
    EXPECT_EQ(convert(FormatCode(24), bad, out + "/x.gif", {bad, rose}), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    // The library's reason is in the question; the host may offer to skip all such files.
    const std::string& text = host.messages[0].text;
    EXPECT_TRUE(text.starts_with("The file " + bad + " cannot be read by Tramorine.\n")) << text;
    EXPECT_TRUE(text.ends_with("\nDo you wish to continue ?")) << text;
    EXPECT_GT(text.size(), ("The file " + bad + " cannot be read by Tramorine.\nDo you wish to continue ?").size())
        << text;
    EXPECT_EQ(host.messages[0].buttons, BoxButtons::SkipOrStop);
    EXPECT_EQ(batch.selection.count(), 2);
    host.answers = {BoxAnswer::No};
    EXPECT_EQ(convert(FormatCode(24), bad, out + "/x.gif", {bad, rose}), 0);
    EXPECT_EQ(batch.selection.count(), 0);
}

TEST_F(Imaging, ProgressCommandsInOrder) {
    ASSERT_EQ(convert(FormatCode(43), rose, out + "/p.jpg"), 1);
    // The full bar stays until the next file moves it.
    EXPECT_EQ(fileBar(), (std::vector<int>{40, 50, 55, 60, 100}));
    host.dialog->commands.clear();
    batch.targetCode = FormatCode(43);
    ImagingRoute quiet{batch, settings, host, out, nullptr, {}, {}};
    ASSERT_EQ(imaging_convert(quiet, rose, out + "/q.jpg", false), 1);
    EXPECT_TRUE(fileBar().empty());
}

TEST_F(Imaging, MissingOrMalformedValueWritesNothingSilently) {
    const std::vector<std::vector<std::string>> vectors = {
        {"Tramorine", rose, "-geometry", "bogus", out + "/a.png"},
        {"Tramorine", rose, "-quality", "high", out + "/a.png"},
        {"Tramorine", rose, "-size", "x?", out + "/a.png"},
        {"Tramorine", rose, "-quality", out + "/a.png"},  // the value would be the output
        {"Tramorine", rose, "-transparent", out + "/a.png"},
    };
    for (const auto& v : vectors) {
        ArgVector args;
        for (const auto& e : v) args.push(e);
        tmgraph::ImageInfo info;
        tmgraph::GetImageInfo(&info);
        ImagingRoute route{batch, settings, host, out, nullptr, {}, {}};
        EXPECT_EQ(run_imaging_vector(route, args, info, rose, true), 0) << v[2];
        EXPECT_FALSE(fs::exists(out + "/a.png")) << v[2];
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Imaging, OptionsAfterTheLastInputReachItThroughTheFinalCall) {
    auto run = [&](std::vector<std::string> v) {
        ArgVector args;
        for (const auto& e : v) args.push(e);
        tmgraph::ImageInfo info;
        tmgraph::GetImageInfo(&info);
        ImagingRoute route{batch, settings, host, out, nullptr, {}, {}};
        return run_imaging_vector(route, args, info, rose, false);
    };
    // The walk ends on an option: the final call resizes the image read before it.
    ASSERT_EQ(run({"Tramorine", rose, "-geometry", "10x12!", out + "/end.png"}), 1);
    EXPECT_EQ(identify(out + "/end.png", "%wx%h"), "10x12");
    // An option before an input applies to that input when it is read.
    ASSERT_EQ(run({"Tramorine", "-geometry", "8x8!", rose, out + "/before.png"}), 1);
    EXPECT_EQ(identify(out + "/before.png", "%wx%h"), "8x8");
    // "+" forms take no value.
    ASSERT_EQ(run({"Tramorine", rose, "+adjoin", "-quality", "40", out + "/q.jpg"}), 1);
    EXPECT_EQ(identify(out + "/q.jpg", "%Q"), "40");
}

TEST_F(Imaging, CommentNamingAFileIsNotReadAsAnInput) {
    settings.jpeg.quality = 80;
    settings.jpeg.comment = 1;
    settings.jpeg.commentTxt = rose;  // a comment that names a file is not read as an input
    ASSERT_EQ(convert(FormatCode(43), logo, out + "/c.jpg"), 1);
    EXPECT_EQ(frames("%wx%h", out + "/c.jpg"), std::vector<std::string>{"640x480"});
    EXPECT_EQ(identify(out + "/c.jpg", "%c"), rose);
}

TEST_F(Imaging, FailedWriteLeavesNoFileAndKeepsTheTarget) {
    // The icon writer refuses a 640x480 picture after opening its file (the target chosen
    // by its name alone, without the icon's size).
    const std::string fresh = out + "/new.ico";
    batch.targetCode = FormatCode(0);
    batch.selection.paths = {logo};
    ImagingRoute route{batch, settings, host, out, nullptr, {}, {}};
    EXPECT_EQ(imaging_convert(route, logo, fresh, true), 0);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_NE(route.reason.find(fresh), std::string::npos) << route.reason;
    EXPECT_EQ(route.reason.find(".tramorine"), std::string::npos) << route.reason;
    const std::string kept = out + "/old.ico";
    std::ofstream(kept) << "keep";
    EXPECT_EQ(convert(FormatCode(0), logo, kept), 0);
    EXPECT_EQ(read_file(kept), "keep");
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().find(".tramorine"), std::string::npos) << e.path();
}

class CountingEncoder : public MpegEncoder {
public:
    std::string parameters;
    std::string target;
    int encode(const std::string& parameterFile, const std::string& targetPath) override {
        parameters = read_file(parameterFile);
        target = targetPath;
        return 1;
    }
};

TEST_F(Imaging, MpegTargetFromGifCountsFramesAndDeletesThem) {
    batch.sourceCode = FormatCode(24);
    batch.extractAll = true;
    ASSERT_EQ(convert(FormatCode(63), anim, batch.tempFolder + "anim.ppm"), 1);  // the film step writes the frames
    batch.extractAll = false;
    CountingEncoder encoder;
    batch.targetCode = FormatCode(157);
    batch.selection.paths = {batch.tempFolder + "Tramorine0000.ppm"};
    ImagingRoute route{batch, settings, host, out, nullptr, {}, {}};
    route.encoder = &encoder;
    EXPECT_EQ(imaging_convert(route, anim, out + "/anim.mpg", true), 0);
    EXPECT_EQ(encoder.target, out + "/anim.mpg");
    EXPECT_NE(encoder.parameters.find("\n3\n0\n00:00:00:00\n"), std::string::npos) << encoder.parameters;
    EXPECT_NE(encoder.parameters.find("\n60\n40\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(batch.tempFolder + "Tramorine0000.ppm"));
    EXPECT_FALSE(fs::exists(batch.tempFolder + "Tramorine0002.ppm"));
    EXPECT_FALSE(fs::exists(out + "/ZIroro.par"));
}

}  // namespace

namespace {

// The whole film: a 10-frame GIF written as numbered PPM frames, then encoded by Tmmpeg
// through the parameter file; libavformat (ffprobe) reads 10 frames of the frame size.
TEST_F(Imaging, FilmFromAnimatedGifThroughTmmpeg) {
#ifndef TM_HAVE_TMMPEG
    GTEST_SKIP() << "built without libTmmpeg";
#else
    const std::string ten = dir + "/ten.gif";
    std::vector<std::string> make = {"convert", "-size", "64x48"};
    for (int i = 0; i < 10; ++i) make.push_back("xc:rgb(" + std::to_string(i * 25) + ",80,160)");
    make.push_back(ten);
    ASSERT_EQ(run_program(make).status, 0);
    settings.mpeg.frame_rate_code = 3;  // 25 frames a second
    settings.mpeg.aspect_ratio = 1;     // square pixels
    batch.sourceCode = FormatCode(24);
    batch.extractAll = true;
    ASSERT_EQ(convert(FormatCode(63), ten, batch.tempFolder + "ten.ppm"), 1);  // the film's frames
    batch.extractAll = false;
    EXPECT_EQ(convert(FormatCode(157), ten, out + "/ten.mpg", {batch.tempFolder + "Tramorine0000.ppm"}), 0);
    ASSERT_TRUE(fs::exists(out + "/ten.mpg"));
    ProgramRun r = run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames,width,height", "-of", "csv=p=0", out + "/ten.mpg"});
    EXPECT_EQ(r.out.substr(0, 8), "64,48,10") << r.out;
    EXPECT_FALSE(fs::exists(batch.tempFolder + "Tramorine0000.ppm"));
#endif
}

}  // namespace
