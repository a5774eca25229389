// PDF targets through tramorine-batch, read back with pdfinfo, pdfimages, pdftoppm and qpdf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class PdfTargets : public TempFolder {
protected:
    PdfTargets() : TempFolder("pdf-targets") {}
    void SetUp() override {
        TempFolder::SetUp();
        for (const char* tool : {"convert", "pdfinfo"})
            if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        fs::create_directories(root / "out");
    }
    std::string page_size(const std::string& pdf) {
        const ProgramRun r = run_program({"pdfinfo", pdf});
        const size_t at = r.out.find("Page size:");
        if (at == std::string::npos) return r.out + r.err;
        const size_t end = r.out.find(" pts", at);
        std::string size = r.out.substr(at + 10, end - at - 10);
        return size.substr(size.find_first_not_of(' '));
    }
    // A 20000 x 24 RGBA ramp (wide.png), wider than the imaging library may hold, with its
    // colour (colour.png) and alpha (alpha.png) apart for comparing.
    std::vector<std::vector<std::string>> wide_picture_steps() {
        return {
            {"vips", "xyz", at("xy.v"), "20000", "24"},
            {"vips", "linear", at("xy.v"), at("ramp.v"), "0.0127 10", "0 0"},
            {"vips", "cast", at("ramp.v"), at("bytes.v"), "uchar"},
            {"vips", "bandjoin", at("bytes.v") + " " + at("bytes.v"), at("four.v")},
            {"vips", "copy", at("four.v"), at("wide.png"), "--interpretation", "srgb"},
            {"vips", "extract_band", at("wide.png"), at("alpha.png"), "3"},
            {"gm", "convert", at("wide.png"), "+matte", at("colour.png")},
        };
    }
};

// PDF/epdf chooses the encapsulated PDF: its page is the picture's box, where a plain PDF
// page takes the page format.
TEST_F(PdfTargets, EpdfSettingWritesThePicturesBox) {
    const std::string source = at("wide.png");
    ASSERT_EQ(run_program({"convert", "-size", "300x100", "gradient:red-blue", "-density", "72", "-units",
                           "PixelsPerInch", source})
                  .status,
              0);
    for (const char* epdf : {"0", "1"}) {
        SCOPED_TRACE(epdf);
        ProgramRun r = run_program({kBatch, "--to", "PDF", "-o", at("out"), "--on-exists", "overwrite", "--set",
                                    "PDF/formatPage=a4", "--set", std::string("PDF/epdf=") + epdf, source});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string size = page_size(at("out/wide.pdf"));
        double width = 0, height = 0;
        ASSERT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &width, &height), 2) << size;
        // Points; the picture's density may round a little.
        const double wantWidth = epdf[0] == '1' ? 300 : 842, wantHeight = epdf[0] == '1' ? 100 : 595;
        EXPECT_NEAR(width, wantWidth, 1.0) << size;
        EXPECT_NEAR(height, wantHeight, 1.0) << size;
    }
}

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One picture of the document: how it is stored and how its page is seen.
struct Source {
    const char* name;
    std::vector<std::string> make;  // convert's arguments before the file name
    int orientation;                // EXIF orientation set with exiftool, 0 none
    const char* stored;             // pdfimages -list: "w h colour comp bpc enc" of the picture
    bool mask;                      // a soft mask follows it
    int rotation;                   // pdfinfo's page rotation
    double seenWidth, seenHeight;   // the picture as seen, in points (72 per inch)
    // Rendered against the source: CMYK is made RGB by two formulas (the renderer's and the
    // library's), soft edges of alpha are blended by the renderer's own rounding.
    double psnr = 30;
};

// Every kind of source in one document (--single): a JPEG goes in as its own data, turned
// by its page; other pictures go in Flate-compressed at their depth, alpha as a soft mask.
// Each page, rendered, looks like its source turned upright (alpha on white).
TEST_F(PdfTargets, EachSourceIsKeptOrCompressedAndLooksAsItsSource) {
    for (const char* tool : {"pdfimages", "pdftoppm", "exiftool"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::vector<std::string> photo = {"-size", "240x160", "-seed", "5", "plasma:fractal", "-quality", "90"};
    const std::vector<Source> sources{
        {"grey.jpg",
         {"-size", "240x160", "gradient:white-black", "-colorspace", "gray", "-quality", "90"},
         0,
         "240 160 gray 1 8 jpeg",
         false,
         0,
         240,
         160},
        {"rgb.jpg", photo, 0, "240 160 rgb 3 8 jpeg", false, 0, 240, 160},
        {"cmyk.jpg",
         {"-size", "240x160", "-seed", "5", "plasma:fractal", "-colorspace", "CMYK", "-quality", "90"},
         0,
         "240 160 cmyk 4 8 jpeg",
         false,
         0,
         240,
         160,
         20},
        {"turned3.jpg", photo, 3, "240 160 rgb 3 8 jpeg", false, 180, 240, 160},
        {"turned6.jpg", photo, 6, "240 160 rgb 3 8 jpeg", false, 90, 160, 240},
        {"turned8.jpg", photo, 8, "240 160 rgb 3 8 jpeg", false, 270, 160, 240},
        {"mirrored.jpg", photo, 5, "240 160 rgb 3 8 jpeg", false, 0, 160, 240},
        {"alpha.png",
         {"-size", "120x90", "xc:none", "-fill", "rgba(0,0,255,0.5)", "-draw", "circle 60,45 60,5", "-fill", "red",
          "-draw", "rectangle 0,0 30,30"},
         0,
         "120 90 rgb 3 8 image",
         true,
         0,
         120,
         90,
         25},
        {"deep.png",
         {"-size", "96x64", "gradient:red-blue", "-depth", "16"},
         0,
         "96 64 rgb 3 16 image",
         false,
         0,
         96,
         64},
    };
    // A colour profile goes with the picture (as the imaging library's writer kept it).
    std::vector<Source> all = sources;
    const std::string srgb = "/usr/share/color/icc/ghostscript/srgb.icc";
    if (fs::exists(srgb)) {
        std::vector<std::string> profiled = photo;
        profiled.insert(profiled.end() - 2, {"-profile", srgb});
        all.push_back({"profiled.jpg", profiled, 0, "240 160 icc 3 8 jpeg", false, 0, 240, 160});
    }
    std::vector<std::string> args = {kBatch, "--to", "PDF", "-o", at("out"), "--single", "all"};
    for (const Source& s : all) {
        std::vector<std::string> make = {"convert"};
        make.insert(make.end(), s.make.begin(), s.make.end());
        make.push_back(at(s.name));
        ASSERT_EQ(run_program(make).status, 0) << s.name;
        if (s.orientation)
            ASSERT_EQ(run_program({"exiftool", "-q", "-overwrite_original",
                                   "-Orientation#=" + std::to_string(s.orientation), at(s.name)})
                          .status,
                      0);
        args.push_back(at(s.name));
    }
    const ProgramRun r = run_program(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string pdf = at("out/all.pdf");
    if (have_program("qpdf")) {
        const ProgramRun check = run_program({"qpdf", "--check", pdf});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    // Page by page: pdfimages' rows, pdfinfo's sizes and rotations.
    const std::string list = run_program({"pdfimages", "-list", pdf}).out;
    const std::string info = run_program({"pdfinfo", "-f", "1", "-l", std::to_string(all.size()), pdf}).out;
    ASSERT_EQ(run_program({"pdfimages", "-j", pdf, at("out/image")}).status, 0);
    int image = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Source& s = all[i];
        SCOPED_TRACE(s.name);
        const std::string page = std::to_string(i + 1);
        std::smatch m;
        const std::regex row("\\n\\s*" + page +
                             "\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)\\s+(\\w+)\\s+(\\d+)\\s+(\\d+)\\s+(\\w+)");
        ASSERT_TRUE(std::regex_search(list, m, row)) << list;
        EXPECT_EQ(
            m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str() + " " + m[6].str(),
            s.stored);
        EXPECT_EQ(std::regex_search(list, std::regex("\\n\\s*" + page + "\\s+\\d+\\s+smask")), s.mask) << list;
        // The JPEG's own bytes, unchanged.
        const std::string extracted = at("out/image-" + std::string(image < 10 ? "00" : "0") + std::to_string(image));
        if (std::string(s.stored).find("jpeg") != std::string::npos)
            EXPECT_TRUE(bytes_of(extracted + ".jpg") == bytes_of(at(s.name))) << "the JPEG data was changed";
        image += s.mask ? 2 : 1;
        // An A4 page turned with the picture as seen; the box pdfinfo gives is the page before
        // its rotation.
        const bool seenWide = s.seenWidth > s.seenHeight, across = s.rotation == 90 || s.rotation == 270;
        const std::string a4 = (seenWide != across) ? "842 x 595" : "595 x 842";
        EXPECT_TRUE(std::regex_search(info, std::regex("Page +" + page + " size: +" + a4 + " pts"))) << info;
        EXPECT_TRUE(std::regex_search(info, std::regex("Page +" + page + " rot: +" + std::to_string(s.rotation))))
            << info;
        // Rendered at 72 dpi, the centred picture's box against the source turned upright.
        const double pageW = seenWide ? 842 : 595, pageH = seenWide ? 595 : 842;
        const long x = std::lround((pageW - s.seenWidth) / 2),
                   top = long(pageH - std::lround((pageH - s.seenHeight) / 2) - s.seenHeight);
        ASSERT_EQ(run_program({"pdftoppm", "-r", "72", "-f", page, "-l", page, "-singlefile", "-png", "-x",
                               std::to_string(x), "-y", std::to_string(top), "-W", std::to_string(long(s.seenWidth)),
                               "-H", std::to_string(long(s.seenHeight)), pdf, at("out/seen")})
                      .status,
                  0);
        ASSERT_EQ(run_program({"convert", at(s.name), "-auto-orient", "+repage", "-background", "white", "-flatten",
                               "-colorspace", "sRGB", at("out/want.png")})
                      .status,
                  0);
        const ProgramRun psnr =
            run_program({"compare", "-metric", "PSNR", at("out/seen.png"), at("out/want.png"), "null:"});
        const double db = std::atof(psnr.err.c_str());
        EXPECT_GE(psnr.err == "inf" ? 99.0 : db, s.psnr) << psnr.err;
    }
}

// The other compressions keep every pixel: LZW and run-length coded, or stored; a JPEG is
// then decoded (its data stays JPEG only with ZIP, the first value).
TEST_F(PdfTargets, EveryCompressionKeepsThePixels) {
    for (const char* tool : {"pdfimages", "pdftoppm"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_EQ(
        run_program({"convert", "-size", "300x200", "-seed", "4", "plasma:fractal", "-quality", "92", at("photo.jpg")})
            .status,
        0);
    ASSERT_EQ(run_program({"convert", at("photo.jpg"), at("photo.png")}).status, 0);
    const std::pair<const char*, const char*> compressions[] = {{"255", "none"}, {"3", "lzw"}, {"4", "rle"}};
    for (const auto& [code, name] : compressions) {
        SCOPED_TRACE(name);
        const std::string folder = at(name);
        const ProgramRun r = run_program({kBatch, "--to", "PDF", "-o", folder, "--set", "PDF/formatPage=", "--set",
                                          std::string("PDF/compression=") + code, at("photo.jpg")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string pdf = folder + "/photo.pdf";
        if (have_program("qpdf")) EXPECT_EQ(run_program({"qpdf", "--check", pdf}).status, 0);
        const std::string list = run_program({"pdfimages", "-list", pdf}).out;
        EXPECT_TRUE(std::regex_search(list, std::regex(R"(\n\s*1\s+0\s+image\s+300\s+200\s+rgb\s+3\s+8\s+image)")))
            << list;
        // The picture as stored, read back by the PDF reader: the decoded JPEG, exactly.
        ASSERT_EQ(run_program({"pdfimages", pdf, folder + "/stored"}).status, 0);
        const ProgramRun differ =
            run_program({"compare", "-metric", "AE", folder + "/stored-000.ppm", at("photo.png"), "null:"});
        EXPECT_EQ(differ.err, "0") << "pixels changed";
    }
}

// A photo changed by a step stays a photo: a JPEG source's new pixels go in as JPEG data at
// the quality the source was stored with, about as big as the imaging library's own JPEG of
// the same step (what its PDF writer embedded); a PNG changed the same way stays Flate.
TEST_F(PdfTargets, AChangedJpegStaysJpegData) {
    for (const char* tool : {"pdfimages", "pdftoppm", "compare"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    struct Case {
        const char* name;
        std::vector<std::string> make;  // convert's arguments before the file name
        const char* stored;             // pdfimages -list: "colour comp bpc enc"
    };
    std::vector<Case> cases{
        {"photo.jpg", {"-size", "1200x800", "-seed", "4", "plasma:fractal", "-quality", "85"}, "rgb 3 8 jpeg"},
        {"full.jpg",
         {"-size", "1200x800", "-seed", "4", "plasma:fractal", "-quality", "95", "-sampling-factor", "1x1"},
         "rgb 3 8 jpeg"},
        {"grey.jpg",
         {"-size", "1200x800", "-seed", "3", "plasma:fractal", "-colorspace", "gray", "-quality", "80"},
         "gray 1 8 jpeg"},
        {"drawing.png", {"-size", "1200x800", "-seed", "4", "plasma:fractal", "-depth", "8"}, "rgb 3 8 image"},
    };
    const std::string srgb = "/usr/share/color/icc/ghostscript/srgb.icc";
    if (fs::exists(srgb))
        cases.push_back({"profiled.jpg",
                         {"-size", "1200x800", "-seed", "4", "plasma:fractal", "-profile", srgb, "-quality", "85"},
                         "icc 3 8 jpeg"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> make = {"convert"};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.push_back(at(c.name));
        ASSERT_EQ(run_program(make).status, 0);
        const std::string stem = fs::path(c.name).stem().string(), pdf = at("out/" + stem + ".pdf");
        const ProgramRun r = run_program(
            {kBatch, "--to", "PDF", "-o", at("out"), "--set", "PDF/formatPage=", "--resize", "300x200", at(c.name)});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (have_program("qpdf")) EXPECT_EQ(run_program({"qpdf", "--check", pdf}).status, 0);
        const std::string list = run_program({"pdfimages", "-list", pdf}).out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            list, m, std::regex(R"(\n\s*1\s+0\s+image\s+300\s+200\s+(\w+\s+\d+\s+\d+\s+\w+)\s+.*\s([\d.]+)([KMB])\s)")))
            << list;
        EXPECT_EQ(std::regex_replace(m[1].str(), std::regex("\\s+"), " "), c.stored) << list;
        const double unit = m[3] == "K" ? 1024 : m[3] == "M" ? 1048576 : 1;
        const double stored = std::atof(m[2].str().c_str()) * unit;
        // The library's picture of the same step, as a JPEG at the source's quality.
        const std::string want = at("out/" + stem + "-want.png");
        ASSERT_EQ(run_program({"convert", at(c.name), "-resize", "300x200", at("out/" + stem + "-lib.jpg")}).status, 0);
        ASSERT_EQ(run_program({"convert", at(c.name), "-resize", "300x200", "-colorspace", "sRGB", want}).status, 0);
        if (std::string(c.stored).find("jpeg") != std::string::npos) {
            const double library = double(fs::file_size(at("out/" + stem + "-lib.jpg")));
            EXPECT_LT(stored, library * 1.3) << "the library's JPEG: " << library;
            EXPECT_GT(stored, library * 0.6) << "the library's JPEG: " << library;
        }
        const std::string seen = at("out/" + stem + "-seen");
        ASSERT_EQ(run_program({"pdftoppm", "-r", "72", "-singlefile", "-png", pdf, seen}).status, 0);
        const ProgramRun psnr = run_program({"compare", "-metric", "PSNR", seen + ".png", want, "null:"});
        EXPECT_GE(psnr.err == "inf" ? 99.0 : std::atof(psnr.err.c_str()), 32.0) << psnr.err;
    }
}

// A picture wider than the imaging library may hold goes band by band into the page, its
// colour and alpha exact (libvips makes it and GraphicsMagick, which has no such limit,
// compares it).
TEST_F(PdfTargets, APictureTooWideForTheLibraryGoesByBands) {
    for (const char* tool : {"vips", "gm", "pdfimages"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::vector<std::vector<std::string>> make = wide_picture_steps();
    for (const auto& step : make) ASSERT_EQ(run_program(step).status, 0) << step[1];
    const ProgramRun r =
        run_program({kBatch, "--to", "PDF", "-o", at("out"), "--set", "PDF/formatPage=", at("wide.png")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string pdf = at("out/wide.pdf");
    if (have_program("qpdf")) EXPECT_EQ(run_program({"qpdf", "--check", pdf}).status, 0);
    const std::string list = run_program({"pdfimages", "-list", pdf}).out;
    EXPECT_TRUE(std::regex_search(list, std::regex(R"(image\s+20000\s+24\s+rgb\s+3\s+8\s+image)"))) << list;
    EXPECT_TRUE(std::regex_search(list, std::regex(R"(smask\s+20000\s+24\s+gray\s+1\s+8\s+image)"))) << list;
    ASSERT_EQ(run_program({"pdfimages", "-png", pdf, at("out/stored")}).status, 0);
    for (const auto& [stored, source] :
         {std::pair{"out/stored-000.png", "colour.png"}, {"out/stored-001.png", "alpha.png"}}) {
        const ProgramRun mse = run_program({"gm", "compare", "-metric", "mse", at(stored), at(source)});
        EXPECT_NE(mse.out.find("Total: 0.0000000000"), std::string::npos) << source << ": " << mse.out << mse.err;
    }
}

// Several pictures too wide for the library, between small ones, go into one document page
// after page, the wide ones by bands (exact), the small ones as the library route writes
// them, a file that is no picture left out with a warning; a wide one cut short stops the
// document and nothing is left behind.
TEST_F(PdfTargets, WidePicturesGoIntoOneDocumentPageByPage) {
    for (const char* tool : {"vips", "gm", "pdfimages"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    std::vector<std::vector<std::string>> make = wide_picture_steps();
    make.insert(make.end(),
                {
                    {"vips", "extract_band", at("wide.png"), at("grey.tif"), "1"},
                    {"convert", "-size", "240x160", "-seed", "5", "plasma:fractal", "-quality", "90", at("photo.jpg")},
                    {"convert", "-size", "120x90", "gradient:red-blue", "-depth", "8", at("small.png")},
                });
    for (const auto& step : make) ASSERT_EQ(run_program(step).status, 0) << step[1];
    std::ofstream(at("broken.png")) << "not a picture\n";
    const ProgramRun r =
        run_program({kBatch, "--to", "PDF", "-o", at("out"), "--set", "PDF/formatPage=", "--single", "doc",
                     at("wide.png"), at("photo.jpg"), at("grey.tif"), at("small.png"), at("broken.png")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // What cannot be read is left out, and said.
    EXPECT_NE(r.out.find("written with warnings"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out + r.err, std::regex("left out: [^\\n]*broken\\.png: "))) << r.out << r.err;
    const std::string pdf = at("out/doc.pdf");
    if (have_program("qpdf")) EXPECT_EQ(run_program({"qpdf", "--check", pdf}).status, 0);
    const std::string list = run_program({"pdfimages", "-list", pdf}).out;
    for (const char* row : {R"(\n\s*1\s+0\s+image\s+20000\s+24\s+rgb\s+3\s+8\s+image)",
                            R"(\n\s*1\s+1\s+smask\s+20000\s+24\s+gray\s+1\s+8\s+image)",
                            R"(\n\s*2\s+2\s+image\s+240\s+160\s+rgb\s+3\s+8\s+jpeg)",
                            R"(\n\s*3\s+3\s+image\s+20000\s+24\s+gray\s+1\s+8\s+image)",
                            R"(\n\s*4\s+4\s+image\s+120\s+90\s+rgb\s+3\s+8\s+image)"})
        EXPECT_TRUE(std::regex_search(list, std::regex(row))) << row << "\n" << list;
    // Each page the picture's box at its resolution (vips stores 25.4 per inch, the others none).
    const std::string info = run_program({"pdfinfo", "-f", "1", "-l", "4", pdf}).out;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +4\\n"))) << info;
    const double per = 72 / 25.4;
    const std::pair<double, double> boxes[] = {{20000 * per, 24 * per}, {240, 160}, {20000 * per, 24 * per}, {120, 90}};
    for (int page = 1; page <= 4; ++page) {
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(info, m, std::regex("Page +" + std::to_string(page) + " size: +([\\d.]+) x ([\\d.]+)")))
            << info;
        EXPECT_NEAR(std::atof(m[1].str().c_str()), boxes[page - 1].first, 0.5) << page;
        EXPECT_NEAR(std::atof(m[2].str().c_str()), boxes[page - 1].second, 0.5) << page;
    }
    ASSERT_EQ(run_program({"pdfimages", "-png", pdf, at("out/stored")}).status, 0);
    ASSERT_EQ(run_program({"pdfimages", "-j", "-f", "2", "-l", "2", pdf, at("out/kept")}).status, 0);
    EXPECT_TRUE(bytes_of(at("out/kept-000.jpg")) == bytes_of(at("photo.jpg"))) << "the JPEG data was changed";
    for (const auto& [stored, source] : {std::pair{"out/stored-000.png", "colour.png"},
                                         {"out/stored-001.png", "alpha.png"},
                                         {"out/stored-003.png", "grey.tif"},
                                         {"out/stored-004.png", "small.png"}}) {
        const ProgramRun mse = run_program({"gm", "compare", "-metric", "mse", at(stored), at(source)});
        EXPECT_NE(mse.out.find("Total: 0.0000000000"), std::string::npos) << source << ": " << mse.out << mse.err;
    }

    // A wide picture cut short: refused with its reason, no document, no temporary file.
    std::ofstream(at("cut.png"), std::ios::binary) << bytes_of(at("wide.png")).substr(0, 600);
    const ProgramRun cut = run_program(
        {kBatch, "--to", "PDF", "-o", at("cut"), "--single", "doc", at("photo.jpg"), at("wide.png"), at("cut.png")});
    EXPECT_EQ(cut.status, 1) << cut.out << cut.err;
    EXPECT_NE((cut.out + cut.err).find("cut.png"), std::string::npos) << cut.out << cut.err;
    EXPECT_FALSE(fs::exists(at("cut/doc.pdf")));
    if (fs::exists(at("cut")))
        for (const auto& e : fs::directory_iterator(at("cut"))) ADD_FAILURE() << "left behind: " << e.path();
}

// A JPEG whose data is cut short goes through the decoder (it says how far it got) and
// becomes pixels; one without a frame header is refused and nothing is written.
TEST_F(PdfTargets, ADamagedJpegIsDecodedOrRefused) {
    if (!have_program("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
    ASSERT_EQ(run_program({"convert", "-size", "200x150", "-seed", "2", "plasma:fractal", at("whole.jpg")}).status, 0);
    const std::string whole = bytes_of(at("whole.jpg"));
    std::ofstream(at("cut.jpg"), std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
    // The same file without its frame header (SOF0).
    const std::size_t sof = whole.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    const std::size_t sofLength =
        std::size_t(static_cast<unsigned char>(whole[sof + 2])) << 8 | static_cast<unsigned char>(whole[sof + 3]);
    std::ofstream(at("headless.jpg"), std::ios::binary) << whole.substr(0, sof) + whole.substr(sof + 2 + sofLength);

    ProgramRun r = run_program({kBatch, "--to", "PDF", "-o", at("out"), at("cut.jpg")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("written with warnings"), std::string::npos) << r.out;
    const std::string list = run_program({"pdfimages", "-list", at("out/cut.pdf")}).out;
    // Decoded, a JPEG stays JPEG data.
    EXPECT_TRUE(std::regex_search(list, std::regex(R"(\n\s*1\s+0\s+image\s+200\s+150\s+rgb\s+3\s+8\s+jpeg)"))) << list;

    r = run_program({kBatch, "--to", "PDF", "-o", at("out"), at("headless.jpg")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(fs::exists(at("out/headless.pdf")));
    for (const auto& e : fs::directory_iterator(at("out")))
        EXPECT_EQ(e.path().filename().string().rfind(".tramorine-", 0), std::string::npos) << e.path();
}

}  // namespace
}  // namespace tram::test
