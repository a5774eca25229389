// The band-by-band conversion of huge pictures, on small fixtures (it does not look at the
// size): every kind of source its decoders take, to every target its writers make, compared
// pixel by pixel with ImageMagick's own reading of the source; and its failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image_tools.h"
#include "tmgraph/strips.h"

namespace fs = std::filesystem;
using namespace imgtest;
using tmgraph::StripFormat;
using tmgraph::StripResult;
using tmgraph::StripTarget;

namespace {

class Strips : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_folder("strips-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    // convert ARGS... path
    void make(const std::string& name, std::vector<std::string> args, const std::string& coder = "") {
        args.insert(args.begin(), "convert");
        args.push_back(coder + at(name));
        ProgramRun r = run_program(args);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    }
    StripResult convert(const std::string& source, const std::string& target, StripFormat format,
                        int compression = tmgraph::kUndefinedCompression, bool interlace = false) {
        StripTarget t;
        t.path = at(target);
        t.format = format;
        t.quality = format == StripFormat::Jpeg ? 95 : 0;
        t.compression = compression;
        t.interlace = interlace;
        t.comment = "band by band";
        return tmgraph::ConvertByStrips(at(source), t, nullptr);
    }
    // Root mean square difference, 0..1, as ImageMagick's compare measures it (-1: it failed).
    double difference(const std::string& a, const std::string& b, bool alpha) {
        std::vector<std::string> args{"compare", "-metric", "RMSE"};
        if (!alpha) args.insert(args.end(), {"-alpha", "off"});
        args.insert(args.end(), {at(a), at(b), "null:"});
        ProgramRun r = run_program(args);
        const std::size_t open = r.err.find('(');
        return open == std::string::npos ? -1.0 : std::atof(r.err.c_str() + open + 1);
    }
    std::string dir;
};

TEST_F(Strips, EverySourceKindToEveryTargetKeepsItsPixels) {
    struct Source {
        const char* name;
        std::vector<std::string> drawing;
        const char* coder;
        bool alpha;    // the source has transparency
        double lossy;  // what its decoding may differ by (CMYK inks and their profile-free mix)
    };
    const std::vector<Source> sources = {
        {"rgb.jpg", {"-size", "97x61", "-seed", "4", "plasma:", "-quality", "92"}, "", false, 0},
        {"grey.jpg", {"-size", "97x61", "-seed", "5", "plasma:", "-colorspace", "Gray"}, "", false, 0},
        {"cmyk.jpg", {"-size", "97x61", "-seed", "6", "plasma:", "-colorspace", "CMYK"}, "", false, 0.02},
        {"rgba16.png",
         {"-size", "97x61", "-seed", "7", "plasma:", "-depth", "16", "(", "+clone", "-fx", "i/w", ")", "-alpha", "off",
          "-compose", "CopyOpacity", "-composite"},
         "PNG64:",
         true,
         0},
        {"palette-adam7.png",
         {"-size", "97x61", "-seed", "8", "plasma:", "-colors", "16", "-interlace", "PNG"},
         "PNG8:",
         false,
         0},
        {"grey2.png", {"-size", "97x61", "gradient:", "-colorspace", "Gray", "-depth", "2"}, "", false, 0},
        {"tiled-lzw.tif",
         {"-size", "97x61", "-seed", "9", "plasma:", "-compress", "LZW", "-define", "tiff:tile-geometry=32x16"},
         "",
         false,
         0},
        {"rgb16-zip.tif",
         {"-size", "97x61", "-seed", "10", "plasma:", "-depth", "16", "-compress", "Zip"},
         "",
         false,
         0},
        {"jpeg.tif",
         {"-size", "96x64", "-seed", "11", "plasma:", "-compress", "JPEG", "-quality", "95"},
         "",
         false,
         0.01},
        {"palette.tif", {"-size", "97x61", "-seed", "12", "plasma:", "-colors", "8", "-type", "Palette"}, "", false, 0},
        {"bilevel-g4.tif",
         {"-size", "97x61", "-seed", "13", "plasma:", "-monochrome", "-compress", "Group4"},
         "",
         false,
         0},
    };
    struct Target {
        const char* suffix;
        StripFormat format;
        int compression;
        bool interlace;
        bool keepsAlpha;
        double lossy;
        const char* magick;
    };
    const Target targets[] = {
        {".png", StripFormat::Png, 0, false, true, 0, "PNG"},
        {"-adam7.png", StripFormat::Png, 0, true, true, 0, "PNG"},
        {".tif", StripFormat::Tiff, tmgraph::kNoCompression, false, true, 0, "TIFF"},
        {"-lzw.tif", StripFormat::Tiff, tmgraph::kLZWCompression, false, true, 0, "TIFF"},
        {"-zip.tif", StripFormat::Tiff, tmgraph::kZipCompression, false, true, 0, "TIFF"},
        {"-packbits.tif", StripFormat::Tiff, tmgraph::kRunlengthEncodedCompression, false, true, 0, "TIFF"},
        {"-jpeg.tif", StripFormat::Tiff, tmgraph::kJPEGCompression, false, false, 0.05, "TIFF"},
        {".jpg", StripFormat::Jpeg, 0, false, false, 0.05, "JPEG"},
        {".ppm", StripFormat::Ppm, 0, false, false, 0, "PPM"},
        {".bmp", StripFormat::Bmp, 0, false, false, 0, "BMP3"},
    };
    for (const Source& s : sources) {
        make(s.name, s.drawing, s.coder);
        const std::string size = identify(at(s.name), "%wx%h");
        // The library's reading of the source, in RGB as every target holds it.
        const std::string reference = std::string(s.name) + "-reference.png";
        make(reference, {at(s.name), "-colorspace", "sRGB"});
        for (const Target& t : targets) {
            const std::string target = std::string(s.name) + t.suffix;
            ASSERT_EQ(convert(s.name, target, t.format, t.compression, t.interlace), StripResult::Written)
                << target << ": " << tmgraph::LastError();
            EXPECT_EQ(identify(at(target), "%m %wx%h"), std::string(t.magick) + " " + size) << target;
            // 16-bit samples lose their low byte in 8-bit targets: 1/256 at most.
            const double allowed = s.lossy + t.lossy + 0.004;
            const double d = difference(reference, target, s.alpha && t.keepsAlpha);
            EXPECT_GE(d, 0) << target;
            EXPECT_LE(d, allowed) << target;
        }
    }
    // Depth and transparency survive where the target holds them; the comment and
    // interlacing are written.
    EXPECT_EQ(identify(at("rgba16.png.png"), "%z %A"), "16 True");
    EXPECT_EQ(identify(at("rgba16.png.tif"), "%z %A"), "16 True");
    EXPECT_EQ(identify(at("rgb.jpg-adam7.png"), "%[interlace]"), "PNG");
    EXPECT_EQ(identify(at("rgb.jpg.jpg"), "%c"), "band by band");
    EXPECT_EQ(identify(at("grey.jpg.jpg"), "%[colorspace]"), "Gray");
}

TEST_F(Strips, DamagedSourcesAndImpossibleTargetsLeaveNothing) {
    make("ok.png", {"-size", "64x40", "-seed", "2", "plasma:"});
    const std::string png = read_file(at("ok.png"));
    tram::test::write_file(at("cut.png"), png.substr(0, png.size() / 2));
    // An existing target stays as it was when the conversion fails.
    tram::test::write_file(at("cut.png.tif"), "older");
    EXPECT_EQ(convert("cut.png", "cut.png.tif", StripFormat::Tiff), StripResult::Failed);
    EXPECT_NE(tmgraph::LastError().find("cut.png"), std::string::npos) << tmgraph::LastError();
    EXPECT_EQ(read_file(at("cut.png.tif")), "older");

    // A JPEG cut short decodes as far as it goes, with the decoder's warning.
    make("ok.jpg", {"-size", "64x40", "-seed", "2", "plasma:"});
    const std::string jpg = read_file(at("ok.jpg"));
    tram::test::write_file(at("cut.jpg"), jpg.substr(0, jpg.size() * 2 / 3));
    EXPECT_EQ(convert("cut.jpg", "cut.jpg.png", StripFormat::Png), StripResult::Written);
    EXPECT_NE(tmgraph::LastWarning().find("Premature end"), std::string::npos) << tmgraph::LastWarning();
    EXPECT_EQ(identify(at("cut.jpg.png"), "%wx%h"), "64x40");

    // Wider than JPEG can say: told, nothing written (made by a tool without the library's
    // width limit).
    ASSERT_TRUE(have_program("vips")) << "vips (libvips-tools) is missing";
    ASSERT_EQ(run_program({"vips", "black", at("wide.png"), "70000", "2"}).status, 0);
    EXPECT_EQ(convert("wide.png", "wide.jpg", StripFormat::Jpeg), StripResult::Failed);
    EXPECT_NE(tmgraph::LastError().find("65500"), std::string::npos) << tmgraph::LastError();
    EXPECT_FALSE(fs::exists(at("wide.jpg")));

    // Several pages stay with the library, which writes them all.
    make("pages.tif", {"-size", "32x32", "xc:red", "xc:blue"});
    EXPECT_EQ(convert("pages.tif", "pages.png", StripFormat::Png), StripResult::NotApplicable);
    EXPECT_FALSE(fs::exists(at("pages.png")));

    // No temporary file is left beside the targets.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind(".tramorine-", 0), 0u) << e.path();
}

TEST_F(Strips, OnlyPicturesBeyondTheLibrarysMemoryGoByBands) {
    make("small.jpg", {"-size", "640x480", "xc:red"});
    EXPECT_FALSE(tmgraph::WantsStrips(at("small.jpg")));
    tram::test::write_file(at("text.txt"), "not a picture");
    EXPECT_FALSE(tmgraph::WantsStrips(at("text.txt")));
    // 36 megapixels of grey, made by a tool without the library's limits.
    ASSERT_TRUE(have_program("vips")) << "vips (libvips-tools) is missing";
    ASSERT_EQ(run_program({"vips", "black", at("big.png"), "6000", "6000"}).status, 0);
    EXPECT_TRUE(tmgraph::WantsStrips(at("big.png")));
}

// The camera's orientation is read from the JPEG's header alone, in either byte order,
// so that a picture too large to be turned says it is written as stored.
TEST_F(Strips, TheOrientationOfAJpegIsReadFromItsHeader) {
    ASSERT_TRUE(have_program("exiftool")) << "exiftool (libimage-exiftool-perl) is missing";
    make("plain.jpg", {"-size", "20x10", "xc:red"});
    EXPECT_EQ(tmgraph::JpegOrientation(at("plain.jpg")), 0);
    const struct {
        const char* name;
        const char* order;
        int orientation;
    } cases[] = {{"mm.jpg", "MM", 6}, {"ii.jpg", "II", 8}, {"up.jpg", "II", 1}};
    for (const auto& c : cases) {
        fs::copy_file(at("plain.jpg"), at(c.name));
        ASSERT_EQ(run_program({"exiftool", "-q", "-q", "-overwrite_original", std::string("-ExifByteOrder=") + c.order,
                               "-Orientation=" + std::to_string(c.orientation), "-n", at(c.name)})
                      .status,
                  0);
        EXPECT_EQ(tmgraph::JpegOrientation(at(c.name)), c.orientation) << c.name;
    }
    make("not.png", {"-size", "20x10", "xc:red"});
    EXPECT_EQ(tmgraph::JpegOrientation(at("not.png")), 0);
    tram::test::write_file(at("cut.jpg"), std::string("\xFF\xD8\xFF\xE1\x40\x00"
                                                      "Exif",
                                                      10));
    EXPECT_EQ(tmgraph::JpegOrientation(at("cut.jpg")), 0);
}

}  // namespace
