// Our PDF writer on rows made here: photos encoded as JPEG data with their alpha as a
// lossless soft mask, read back by pdfimages and rendered by pdftoppm; a row source that
// fails stops the document with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tmgraph/pdf_writer.h"

namespace tram::test {
namespace {

namespace pdf = tmgraph::pdf;

class PdfWriter : public TempFolder {
protected:
    PdfWriter() : TempFolder("pdf-writer") {}
    std::string write(const pdf::Document& doc, const std::string& name) {
        const int fd = ::open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        const std::string why = pdf::Write(fd, doc);
        ::close(fd);
        return why;
    }
};

// A 160 x 120 page: a colour ramp (or its grey), its right half transparent when alpha.
pdf::Page ramp_page(pdf::Colours colours, bool alpha, int quality) {
    pdf::Page p;
    p.columns = 160, p.rows = 120;
    pdf::Place({}, 160, 120, &p);
    p.raster.colours = colours;
    p.raster.alpha = alpha;
    p.raster.dctQuality = quality;
    p.raster.row = [colours](std::size_t y, std::string* colour, std::string* a, std::string*) {
        if (colour) {
            colour->clear();
            for (std::size_t x = 0; x < 160; ++x) {
                colour->push_back(static_cast<char>(x * 255 / 159));
                if (colours == pdf::Colours::Rgb) {
                    colour->push_back(static_cast<char>(y * 255 / 119));
                    colour->push_back(static_cast<char>(128));
                }
            }
        }
        if (a) {
            a->clear();
            for (std::size_t x = 0; x < 160; ++x) a->push_back(static_cast<char>(x < 80 ? 255 : 0));
        }
        return true;
    };
    return p;
}

TEST_F(PdfWriter, PhotosGoInAsJpegDataTheirAlphaLossless) {
    for (const char* tool : {"pdfimages", "pdftoppm", "convert", "compare"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    pdf::Document doc;
    doc.pages.push_back(ramp_page(pdf::Colours::Rgb, true, 90));
    doc.pages.push_back(ramp_page(pdf::Colours::Grey, false, 75));
    doc.pages.push_back(ramp_page(pdf::Colours::Rgb, false, 0));
    ASSERT_EQ(write(doc, "photos.pdf"), "");
    if (have_program("qpdf")) EXPECT_EQ(run_program({"qpdf", "--check", at("photos.pdf")}).status, 0);
    const std::string list = run_program({"pdfimages", "-list", at("photos.pdf")}).out;
    for (const char* row : {R"(\n\s*1\s+0\s+image\s+160\s+120\s+rgb\s+3\s+8\s+jpeg)",
                            R"(\n\s*1\s+1\s+smask\s+160\s+120\s+gray\s+1\s+8\s+image)",
                            R"(\n\s*2\s+2\s+image\s+160\s+120\s+gray\s+1\s+8\s+jpeg)",
                            R"(\n\s*3\s+3\s+image\s+160\s+120\s+rgb\s+3\s+8\s+image)"})
        EXPECT_TRUE(std::regex_search(list, std::regex(row))) << row << "\n" << list;
    // The first page as seen: the ramp on the left, white where it is transparent.
    ASSERT_EQ(
        run_program({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", at("photos.pdf"), at("seen")})
            .status,
        0);
    // The same rows blended on white, as a PPM.
    std::string want = "P6\n160 120\n255\n", colour, alpha, why;
    const pdf::Page page = ramp_page(pdf::Colours::Rgb, true, 90);
    for (std::size_t y = 0; y < 120; ++y) {
        ASSERT_TRUE(page.raster.row(y, &colour, &alpha, &why));
        for (std::size_t x = 0; x < 160; ++x) want += alpha[x] ? colour.substr(x * 3, 3) : std::string(3, '\xFF');
    }
    std::ofstream(at("want.ppm"), std::ios::binary) << want;
    const ProgramRun psnr = run_program({"compare", "-metric", "PSNR", at("seen.png"), at("want.ppm"), "null:"});
    EXPECT_GE(psnr.err == "inf" ? 99.0 : std::atof(psnr.err.c_str()), 30.0) << psnr.err;
}

TEST_F(PdfWriter, ARowSourceThatFailsStopsTheDocumentWithItsReason) {
    for (int quality : {0, 85}) {
        SCOPED_TRACE(quality);
        pdf::Document doc;
        doc.pages.push_back(ramp_page(pdf::Colours::Rgb, false, quality));
        doc.pages[0].raster.row = [](std::size_t y, std::string* colour, std::string*, std::string* why) {
            if (y == 60) {
                *why = "its rows end early";
                return false;
            }
            colour->assign(160 * 3, '\x40');
            return true;
        };
        EXPECT_EQ(write(doc, "cut.pdf"), "its rows end early");
    }
}

}  // namespace
}  // namespace tram::test
