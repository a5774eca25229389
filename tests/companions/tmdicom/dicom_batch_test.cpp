// DICOM sources through tramorine-batch: fixtures that GDCM writes in the transfer syntaxes,
// colour models and layouts of real files, each target read back by ImageMagick's identify
// for its size, frames and the levels at known points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dicom_fixture.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::DicomFixture;
using tram::test::identify;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

double windowed(double x, double c, double w) {
    if (x <= c - 0.5 - (w - 1) / 2) return 0;
    if (x > c - 0.5 + (w - 1) / 2) return 255;
    return ((x - (c - 0.5)) / (w - 1) + 0.5) * 255;
}

// A 12-bit CT-like ramp with a stored window and rescale: frame f adds 300 to every value.
DicomFixture ct_ramp(unsigned frames = 1) {
    DicomFixture s;
    s.width = 32;
    s.height = 16;
    s.frames = frames;
    s.bitsAllocated = 16;
    s.bitsStored = 12;
    s.rescale = {1, -1024};
    s.window = {40, 400};  // a soft-tissue window on the rescaled values
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned y = 0; y < s.height; ++y)
            for (unsigned x = 0; x < s.width; ++x) s.values.push_back(824 + x * 20 + y + f * 300);
    return s;
}
double ct_level(unsigned x, unsigned y, unsigned f = 0) {
    return windowed(824.0 + x * 20 + y + f * 300 - 1024, 40, 400);
}

class DicomBatch : public tram::test::TempFolder {
protected:
    DicomBatch() : TempFolder("dicom-batch") {}
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
    ProgramRun batch(const std::string& to, const std::vector<std::string>& sources,
                     std::vector<std::string> extra = {}) {
        std::vector<std::string> args{kBatch,  "--to",        to,         "--out", (root / "out").string(),
                                      "--yes", "--on-exists", "overwrite"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), sources.begin(), sources.end());
        return run_program(args);
    }
    // Writes fixture as name, recompressed by gdcmconv with options when there are any.
    void make(const std::string& name, const DicomFixture& fixture, const std::vector<std::string>& options = {}) {
        const std::string raw = options.empty() ? at(name) : at("raw-" + name);
        ASSERT_EQ(tram::test::write_dicom(raw, fixture), "");
        if (!options.empty()) {
            ASSERT_EQ(tram::test::recompress(raw, at(name), options), "");
            fs::remove(raw);
        }
    }
    // The level (0..255) of channel c at x, y of a written picture, by identify.
    static double level(const std::string& path, unsigned x, unsigned y, char c = 'r') {
        const std::string v = identify(
            path, "%[fx:255*p{" + std::to_string(x) + "," + std::to_string(y) + "}." + std::string(1, c) + "]");
        return v.empty() ? -1 : std::stod(v);
    }
};

struct SyntaxCase {
    const char* name;
    const char* syntax;
    std::vector<std::string> recompress;
    double tolerance;
};

// One windowed 12-bit picture in every transfer syntax, each to PNG.
TEST_F(DicomBatch, EveryTransferSyntaxConvertsToPng) {
    const std::vector<SyntaxCase> cases = {
        {"explicit", "explicit", {}, 0.6},
        {"implicit", "implicit", {}, 0.6},
        {"big", "big", {}, 0.6},
        {"deflated", "explicit", {"--deflated"}, 0.6},
        {"rle", "explicit", {"--rle"}, 0.6},
        {"jpeg-lossless", "explicit", {"--jpeg"}, 0.6},
        {"jpeg-lossy-12", "explicit", {"--jpeg", "--lossy", "-q", "95"}, 8},
        {"jpeg-ls", "explicit", {"--jpegls"}, 0.6},
        {"jpeg-2000", "explicit", {"--j2k"}, 0.6},
    };
    std::vector<std::string> sources;
    for (const SyntaxCase& c : cases) {
        DicomFixture fixture = ct_ramp();
        fixture.syntax = c.syntax;
        make(std::string(c.name) + ".dcm", fixture, c.recompress);
        sources.push_back(at(std::string(c.name) + ".dcm"));
    }
    ProgramRun r = batch("PNG", sources);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = out(std::string(c.name) + ".png");
        ASSERT_EQ(identify(png, "%m %w %h %[colorspace]"), "PNG 32 16 Gray");
        for (unsigned x : {0u, 8u, 10u, 12u, 31u})
            for (unsigned y : {0u, 15u}) EXPECT_NEAR(level(png, x, y), ct_level(x, y), c.tolerance) << x << "," << y;
    }
}

// The raster targets of every writing route take a DICOM source: the imaging library's,
// the bitmap library's (LBM), Tmgraphc's (MacPaint's fixed page) and Tmrle's.
TEST_F(DicomBatch, RasterTargetsOfEveryRoute) {
    make("ct.dcm", ct_ramp(), {"--rle"});
    struct Target {
        const char* to;
        const char* ext;
        const char* size;
    };
    const Target targets[] = {{"JPG", "jpg", "32 16"}, {"BMP", "bmp", "32 16"},   {"TIF", "tif", "32 16"},
                              {"GIF", "gif", "32 16"}, {"PCX", "pcx", "32 16"},   {"SGI", "sgi", "32 16"},
                              {"RLE", "rle", "32 16"}, {"MAC", "mac", "576 720"}, {"LBM", "lbm", ""}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.to);
        ProgramRun r = batch(t.to, {at("ct.dcm")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string written = out(std::string("ct.") + t.ext);
        if (*t.size) {
            EXPECT_EQ(identify(written, "%w %h"), t.size);
            continue;
        }
        // netpbm reads the ILBM that the imaging library has no coder for.
        ProgramRun ppm = run_program({"ilbmtoppm", written});
        ASSERT_EQ(ppm.status, 0) << ppm.err;
        EXPECT_EQ(ppm.out.substr(0, 9), "P6\n32 16\n");
    }
    EXPECT_NEAR(level(out("ct.bmp"), 12, 3), ct_level(12, 3), 0.6);
}

// RGB, palette and the YBR 4:2:2 of a lossy JPEG (as cameras and ultrasound write them) to
// PNG and JPEG, the colours where they were.
TEST_F(DicomBatch, ColourSourcesKeepTheirColours) {
    DicomFixture rgb;
    rgb.width = 32;
    rgb.height = 32;
    rgb.samples = 3;
    rgb.photometric = "RGB";
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x)
            rgb.values.insert(rgb.values.end(), {x < 16 ? 230u : 20u, y < 16 ? 200u : 30u, 90u});
    make("rgb.dcm", rgb);
    make("rgb-rle.dcm", rgb, {"--rle"});
    make("ybr.dcm", rgb, {"--jpeg", "--lossy", "-q", "95"});
    ASSERT_EQ(tram::test::set_photometric(at("ybr.dcm"), "YBR_FULL_422"), "");

    DicomFixture palette;
    palette.width = 16;
    palette.height = 16;
    palette.photometric = "PALETTE COLOR";
    for (unsigned i = 0; i < 256; ++i) {
        palette.red.push_back(uint16_t(i * 257));
        palette.green.push_back(uint16_t((255 - i) * 257));
        palette.blue.push_back(uint16_t(128 * 257));
    }
    for (unsigned i = 0; i < 256; ++i) palette.values.push_back(i);
    make("palette.dcm", palette);

    ProgramRun r = batch("PNG", {at("rgb.dcm"), at("rgb-rle.dcm"), at("ybr.dcm"), at("palette.dcm")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"rgb", "rgb-rle", "ybr"}) {
        SCOPED_TRACE(name);
        const std::string png = out(std::string(name) + ".png");
        ASSERT_EQ(identify(png, "%w %h"), "32 32");
        const double tol = std::string(name) == "ybr" ? 6 : 0.6;
        EXPECT_NEAR(level(png, 4, 4, 'r'), 230, tol);
        EXPECT_NEAR(level(png, 4, 4, 'g'), 200, tol);
        EXPECT_NEAR(level(png, 28, 28, 'r'), 20, tol);
        EXPECT_NEAR(level(png, 28, 28, 'g'), 30, tol);
        EXPECT_NEAR(level(png, 28, 4, 'b'), 90, tol);
    }
    const std::string png = out("palette.png");
    ASSERT_EQ(identify(png, "%w %h"), "16 16");
    for (unsigned i : {0u, 100u, 255u}) {
        EXPECT_NEAR(level(png, i % 16, i / 16, 'r'), i, 0.6);
        EXPECT_NEAR(level(png, i % 16, i / 16, 'g'), 255 - i, 0.6);
        EXPECT_NEAR(level(png, i % 16, i / 16, 'b'), 128, 0.6);
    }
    r = batch("JPG", {at("ybr.dcm")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NEAR(level(out("ybr.jpg"), 4, 4, 'r'), 230, 10);
}

// A multi-frame file: each frame a page. --extract-all writes name0000 ...; a single
// multi-image target holds every frame; a one-picture target takes the first.
TEST_F(DicomBatch, FramesArePages) {
    make("cine.dcm", ct_ramp(3), {"--jpeg"});
    ProgramRun r = batch("PNG", {at("cine.dcm")}, {"--extract-all"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (unsigned f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const std::string png = out("cine000" + std::to_string(f) + ".png");
        ASSERT_EQ(identify(png, "%w %h"), "32 16");
        EXPECT_NEAR(level(png, 8, 0), ct_level(8, 0, f), 0.6);
    }
    EXPECT_FALSE(fs::exists(out("cine0003.png")));

    r = batch("TIF", {at("cine.dcm")}, {"--single", "cine-all.tif"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(identify(out("cine-all.tif"), "%w %h,"), "32 16,32 16,32 16,");
    EXPECT_NEAR(level(out("cine-all.tif") + "[2]", 8, 0), ct_level(8, 0, 2), 0.6);

    r = batch("PNG", {at("cine.dcm")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NEAR(level(out("cine.png"), 8, 0), ct_level(8, 0, 0), 0.6);
}

// Old files without preamble and meta header, and a DICOM under another picture's name, go
// by their content; a cut file and a foreign file named .dcm are reported, nothing written.
TEST_F(DicomBatch, ContentDecidesAndBadFilesAreReported) {
    DicomFixture bare = ct_ramp();
    bare.syntax = "implicit";
    bare.meta = false;
    make("old.dcm", bare);
    make("scan.jpg", ct_ramp(), {"--rle"});
    make("whole.dcm", ct_ramp());
    fs::copy_file(at("whole.dcm"), at("cut.dcm"));
    fs::resize_file(at("cut.dcm"), fs::file_size(at("whole.dcm")) - 300);
    { std::ofstream(at("notes.dcm")) << "not a picture\n"; }
    ProgramRun r = batch("PNG", {at("old.dcm"), at("scan.jpg"), at("cut.dcm"), at("notes.dcm")});
    EXPECT_NE(r.status, 0);
    for (const char* name : {"old", "scan"}) {
        SCOPED_TRACE(name);
        const std::string png = out(std::string(name) + ".png");
        ASSERT_EQ(identify(png, "%w %h"), "32 16") << r.out << r.err;
        EXPECT_NEAR(level(png, 10, 15), ct_level(10, 15), 0.6);
    }
    EXPECT_FALSE(fs::exists(out("cut.png")));
    EXPECT_FALSE(fs::exists(out("notes.png")));
    EXPECT_NE((r.out + r.err).find("truncated"), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("2 written"), std::string::npos) << r.out << r.err;
}

}  // namespace
