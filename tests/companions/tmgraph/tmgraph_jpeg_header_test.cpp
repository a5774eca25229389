// What the JPEG header reader tells our PDF writer: whether a file's data can go into a
// document as it is, and how much of it. Fixtures are made by the imaging library and
// exiftool at test time, then damaged byte by byte.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tmgraph/jpeg_header.h"

namespace tram::test {
namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class JpegHeader : public TempFolder {
protected:
    JpegHeader() : TempFolder("jpeg-header") {}
};

TEST_F(JpegHeader, TellsWhichDataCanBeCopiedAndHowMuch) {
    const std::string made = at("made.jpg"), progressive = at("progressive.jpg"), cmyk = at("cmyk.jpg");
    ASSERT_EQ(run_program({"convert", "-size", "64x48", "-seed", "1", "plasma:fractal", made}).status, 0);
    ASSERT_EQ(run_program({"convert", made, "-interlace", "Plane", progressive}).status, 0);
    ASSERT_EQ(run_program({"convert", made, "-colorspace", "CMYK", cmyk}).status, 0);
    const std::string whole = bytes_of(made);
    const std::size_t sof = whole.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    using Edit = std::function<std::string(std::string)>;
    struct Case {
        const char* what;
        std::string source;
        Edit edit;
        bool copied;
        std::size_t length;  // of the data to copy; 0: the source's whole size
    };
    const Case cases[] = {
        {"as written", made, nullptr, true, 0},
        {"bytes after the end marker", made, [](std::string s) { return s + std::string(100, '\x55'); }, true,
         whole.size()},
        {"progressive", progressive, nullptr, true, 0},
        {"CMYK", cmyk, nullptr, true, 0},
        {"cut short", made, [](std::string s) { return s.substr(0, s.size() * 2 / 3); }, false, 0},
        {"lossless coding", made,
         [sof](std::string s) {
             s[sof + 1] = '\xC3';
             return s;
         },
         false, 0},
        {"12 bits", made,
         [sof](std::string s) {
             s[sof + 4] = 12;
             return s;
         },
         false, 0},
        {"no frame header", made,
         [sof](std::string s) {
             const std::size_t n =
                 std::size_t(static_cast<unsigned char>(s[sof + 2])) << 8 | static_cast<unsigned char>(s[sof + 3]);
             return s.erase(sof, n + 2);
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.source;
        if (c.edit) {
            path = at("edited.jpg");
            std::ofstream(path, std::ios::binary) << c.edit(bytes_of(c.source));
        }
        const tmgraph::JpegHeader h = tmgraph::ReadJpegHeader(path);
        EXPECT_EQ(h.fault.empty(), c.copied) << h.fault;
        if (!c.copied) continue;
        EXPECT_EQ(h.dataLength, c.length ? c.length : bytes_of(path).size());
        EXPECT_EQ(h.width, 64u);
        EXPECT_EQ(h.height, 48u);
        EXPECT_EQ(h.components, c.source == cmyk ? 4 : 3);
        EXPECT_EQ(h.adobe, c.source == cmyk);
    }
}

// The camera's orientation and resolution, as the imaging library would read them: EXIF's
// over JFIF's.
TEST_F(JpegHeader, ReadsTheCamerasOrientationAndResolution) {
    if (!have_program("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    const std::string photo = at("photo.jpg");
    ASSERT_EQ(run_program({"convert", "-size", "64x48", "xc:gray", "-density", "150", "-units", "PixelsPerInch", photo})
                  .status,
              0);
    EXPECT_EQ(tmgraph::ReadJpegHeader(photo).xResolution, 150);
    ASSERT_EQ(run_program({"exiftool", "-q", "-overwrite_original", "-Orientation#=6", "-XResolution=300",
                           "-YResolution=200", "-ResolutionUnit=cm", photo})
                  .status,
              0);
    const tmgraph::JpegHeader h = tmgraph::ReadJpegHeader(photo);
    EXPECT_EQ(h.orientation, 6);
    EXPECT_EQ(h.xResolution, 300);
    EXPECT_EQ(h.yResolution, 200);
    EXPECT_EQ(h.units, 2);
}

}  // namespace
}  // namespace tram::test
