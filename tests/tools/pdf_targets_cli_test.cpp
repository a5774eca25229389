// PDF targets through tramorine-batch, read back with pdfinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

}  // namespace
}  // namespace tram::test
