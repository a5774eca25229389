// Tmdicom on fixtures that GDCM writes and gdcmconv recompresses: every transfer syntax,
// colour model and grey transform that real files use, each read back to known samples.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "dicom_fixture.h"
#include "tests/support/temp_folder.h"
#include "tmdicom/tmdicom.h"

namespace fs = std::filesystem;
using tram::test::DicomFixture;

namespace {

// The linear window as the standard defines it, on an output of 0..max.
double windowed(double x, double c, double w, double max) {
    if (x <= c - 0.5 - (w - 1) / 2) return 0;
    if (x > c - 0.5 + (w - 1) / 2) return max;
    return ((x - (c - 0.5)) / (w - 1) + 0.5) * max;
}

// A grey ramp: value at (x, y) of frame f.
std::vector<uint32_t> ramp(const DicomFixture& s, const std::function<uint32_t(unsigned, unsigned, unsigned)>& v) {
    std::vector<uint32_t> out;
    for (unsigned f = 0; f < s.frames; ++f)
        for (unsigned y = 0; y < s.height; ++y)
            for (unsigned x = 0; x < s.width; ++x) out.push_back(v(x, y, f));
    return out;
}

std::array<uint32_t, 3> test_colour(unsigned x, unsigned y) { return {x * 7u + 10u, y * 7u + 5u, 240u - x * 7u}; }

uint16_t sample(const tmdicom::Picture& p, unsigned frame, unsigned x, unsigned y, unsigned c = 0) {
    return p.samples[frame * p.frameSamples() + (std::size_t(y) * p.width + x) * (p.colour ? 3 : 1) + c];
}

class Tmdicom : public tram::test::TempFolder {
protected:
    Tmdicom() : TempFolder("tmdicom") {}
    // Writes fixture (then recompresses it when options are given) and reads it back.
    tmdicom::Picture written(const DicomFixture& fixture, const std::vector<std::string>& recompress = {},
                             const std::string& name = "in.dcm") {
        const std::string raw = at("raw-" + name), file = at(name);
        EXPECT_EQ(tram::test::write_dicom(recompress.empty() ? file : raw, fixture), "");
        if (!recompress.empty()) {
            EXPECT_EQ(tram::test::recompress(raw, file, recompress), "");
        }
        return read_back(name);
    }
    tmdicom::Picture read_back(const std::string& name) {
        const std::string file = at(name);
        tmdicom::Picture p;
        std::string why;
        EXPECT_TRUE(tmdicom::read(file, p, why)) << why;
        return p;
    }
};

}  // namespace

struct GreyCase {
    const char* name;
    unsigned bitsAllocated, bitsStored;
    bool isSigned;
    const char* syntax;
    std::vector<std::string> recompress;
    const char* expectedSyntax;  // UID of the file read
    int tolerance;               // on the 0..255 scale
};

// A 12-bit (or 16-bit signed) ramp with a stored window: every grey syntax, each read back
// to the levels that the window gives.
TEST_F(Tmdicom, GreyWithWindowInEveryTransferSyntax) {
    const std::vector<GreyCase> cases = {
        {"explicit little endian", 16, 12, false, "explicit", {}, "1.2.840.10008.1.2.1", 0},
        {"implicit little endian", 16, 12, false, "implicit", {}, "1.2.840.10008.1.2", 0},
        {"explicit big endian", 16, 12, false, "big", {}, "1.2.840.10008.1.2.2", 0},
        {"big endian signed 16", 16, 16, true, "big", {}, "1.2.840.10008.1.2.2", 0},
        {"deflated", 16, 12, false, "explicit", {"--deflated"}, "1.2.840.10008.1.2.1.99", 0},
        {"rle", 16, 12, false, "explicit", {"--rle"}, "1.2.840.10008.1.2.5", 0},
        {"jpeg lossless", 16, 12, false, "explicit", {"--jpeg"}, "1.2.840.10008.1.2.4.70", 0},
        {"jpeg lossy 12-bit",
         16,
         12,
         false,
         "explicit",
         {"--jpeg", "--lossy", "-q", "95"},
         "1.2.840.10008.1.2.4.51",
         4},
        {"jpeg-ls lossless", 16, 12, false, "explicit", {"--jpegls"}, "1.2.840.10008.1.2.4.80", 0},
        {"jpeg-ls near lossless",
         16,
         12,
         false,
         "explicit",
         {"--jpegls", "--lossy", "-e", "2"},
         "1.2.840.10008.1.2.4.81",
         1},
        {"jpeg 2000 lossless", 16, 12, false, "explicit", {"--j2k"}, "1.2.840.10008.1.2.4.90", 0},
        {"jpeg 2000 lossy", 16, 12, false, "explicit", {"--j2k", "--lossy", "-q", "80"}, "1.2.840.10008.1.2.4.91", 6},
        {"jpeg lossless signed", 16, 16, true, "explicit", {"--jpeg"}, "1.2.840.10008.1.2.4.70", 0},
    };
    for (const GreyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DicomFixture fixture;
        fixture.width = 16;
        fixture.height = 8;
        fixture.bitsAllocated = c.bitsAllocated;
        fixture.bitsStored = c.bitsStored;
        fixture.isSigned = c.isSigned;
        fixture.syntax = c.syntax;
        const int offset = c.isSigned ? -2000 : 0;
        fixture.window = {2000 + offset, 2000};
        fixture.values = ramp(fixture, [&](unsigned x, unsigned y, unsigned) {
            return uint32_t(int(x * 250 + y * 10) + offset) & ((1u << c.bitsStored) - 1);
        });
        const std::string name = std::string("g") + std::to_string(&c - cases.data()) + ".dcm";
        const tmdicom::Picture p = written(fixture, c.recompress, name);
        EXPECT_EQ(tram::test::transfer_syntax_of(at(name)), c.expectedSyntax);
        ASSERT_EQ(p.width, 16u);
        ASSERT_EQ(p.height, 8u);
        ASSERT_EQ(p.frames, 1u);
        EXPECT_FALSE(p.colour);
        EXPECT_EQ(p.depth, 16u);
        ASSERT_EQ(p.samples.size(), 16u * 8u);
        for (unsigned y : {0u, 3u, 7u})
            for (unsigned x : {0u, 3u, 4u, 7u, 8u, 11u, 15u}) {
                const double want = windowed(x * 250 + y * 10, 2000, 2000, 255);
                EXPECT_NEAR(sample(p, 0, x, y) / 257.0, want, c.tolerance + 0.5) << "at " << x << "," << y;
            }
    }
}

// Without a window the data's own range fills the levels (after the rescale); 8-bit grey
// is shown as stored, MONOCHROME1 inverted.
TEST_F(Tmdicom, GreyWithoutWindowRescaleAndMonochrome1) {
    DicomFixture wide;
    wide.width = 10;
    wide.height = 2;
    wide.bitsAllocated = wide.bitsStored = 16;
    wide.isSigned = true;
    wide.rescale = {2, -1000};  // -1000 .. +800 after the rescale
    wide.values = ramp(wide, [](unsigned x, unsigned, unsigned) { return uint32_t(int(x) * 100) & 0xFFFF; });
    tmdicom::Picture p = written(wide, {}, "wide.dcm");
    ASSERT_EQ(p.samples.size(), 20u);
    EXPECT_EQ(sample(p, 0, 0, 0), 0);
    EXPECT_EQ(sample(p, 0, 9, 1), 65535);
    EXPECT_NEAR(sample(p, 0, 3, 0), 65535.0 * 3 / 9, 1);

    // The window applies to the rescaled values: centre 0, width 801 spans -400 .. 400.
    wide.window = {0.5, 801};
    p = written(wide, {}, "wide-window.dcm");
    EXPECT_EQ(sample(p, 0, 2, 0), 0);      // -600
    EXPECT_EQ(sample(p, 0, 5, 0), 32768);  // 0 sits at the centre
    EXPECT_EQ(sample(p, 0, 9, 0), 65535);  // +800

    DicomFixture byte;
    byte.width = 4;
    byte.height = 1;
    byte.values = {0, 17, 128, 255};
    p = written(byte, {}, "byte.dcm");
    EXPECT_EQ(p.depth, 8u);
    EXPECT_EQ(p.samples, (std::vector<uint16_t>{0, 17, 128, 255}));
    byte.photometric = "MONOCHROME1";
    p = written(byte, {}, "mono1.dcm");
    EXPECT_EQ(p.samples, (std::vector<uint16_t>{255, 238, 127, 0}));
}

struct ColourCase {
    const char* name;
    const char* photometric;
    unsigned planar;
    std::vector<std::string> recompress;
    int tolerance;
};

// Every colour model, raw and compressed, comes back as the RGB it was made from.
TEST_F(Tmdicom, ColourModelsBecomeRgb) {
    const std::vector<ColourCase> cases = {
        {"rgb", "RGB", 0, {}, 0},
        {"rgb planar", "RGB", 1, {}, 0},
        {"rgb rle", "RGB", 0, {"--rle"}, 0},
        {"rgb jpeg lossless", "RGB", 0, {"--jpeg"}, 0},
        {"ybr full 422 jpeg lossy", "RGB", 0, {"--jpeg", "--lossy", "-q", "98"}, 12},
        {"rgb jpeg-ls", "RGB", 0, {"--jpegls"}, 0},
        {"rgb jpeg 2000", "RGB", 0, {"--j2k"}, 0},
        {"ybr full", "YBR_FULL", 0, {}, 2},
        {"ybr full 422", "YBR_FULL_422", 0, {}, 2},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        DicomFixture fixture;
        fixture.width = 32;
        fixture.height = 32;
        fixture.samples = 3;
        fixture.photometric = c.photometric;
        fixture.planar = c.planar;
        const std::string pi = c.photometric;
        for (unsigned y = 0; y < fixture.height; ++y)
            for (unsigned x = 0; x < fixture.width; x += (pi == "YBR_FULL_422" ? 2 : 1)) {
                // The YBR files hold the colour the full-range formula gives for these values.
                const std::array<uint32_t, 3> rgb = test_colour(pi == "YBR_FULL_422" ? x & ~1u : x, y);
                if (pi == "RGB") {
                    fixture.values.insert(fixture.values.end(), rgb.begin(), rgb.end());
                    continue;
                }
                const double r = rgb[0], g = rgb[1], b = rgb[2];
                const double yy = 0.299 * r + 0.587 * g + 0.114 * b;
                const auto cb = uint32_t(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b));
                const auto cr = uint32_t(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b));
                if (pi == "YBR_FULL") {
                    fixture.values.insert(fixture.values.end(), {uint32_t(std::lround(yy)), cb, cr});
                } else {
                    // The pair of pixels shares one colour.
                    fixture.values.insert(fixture.values.end(),
                                          {uint32_t(std::lround(yy)), uint32_t(std::lround(yy)), cb, cr});
                }
            }
        if (c.planar == 1) {
            std::vector<uint32_t> planes;
            for (unsigned k = 0; k < 3; ++k)
                for (std::size_t i = k; i < fixture.values.size(); i += 3) planes.push_back(fixture.values[i]);
            fixture.values = planes;
        }
        const std::string name = std::string("c") + std::to_string(&c - cases.data()) + ".dcm";
        const bool lossyColour = c.recompress.size() > 1 && c.recompress[1] == "--lossy";
        if (lossyColour) {
            ASSERT_EQ(tram::test::write_dicom(at("raw-" + name), fixture), "");
            ASSERT_EQ(tram::test::recompress(at("raw-" + name), at("lossy-" + name), c.recompress), "");
            ASSERT_EQ(tram::test::set_photometric(at("lossy-" + name), "YBR_FULL_422"), "");
        }
        const tmdicom::Picture p = lossyColour ? read_back("lossy-" + name) : written(fixture, c.recompress, name);
        ASSERT_TRUE(p.colour);
        ASSERT_EQ(p.width, 32u);
        ASSERT_EQ(p.height, 32u);
        ASSERT_EQ(p.samples.size(), 32u * 32u * 3u);
        for (unsigned y = 0; y < 32; y += 3)
            for (unsigned x = 0; x < 32; x += 3) {
                const std::array<uint32_t, 3> want = test_colour(pi == "YBR_FULL_422" ? x & ~1u : x, y);
                for (unsigned k = 0; k < 3; ++k)
                    EXPECT_NEAR(sample(p, 0, x, y, k), want[k], c.tolerance)
                        << "at " << x << "," << y << " sample " << k;
            }
    }
}

// A palette picture through its 16-bit lookup tables, raw and RLE.
TEST_F(Tmdicom, PaletteColourBecomesRgb) {
    DicomFixture fixture;
    fixture.width = 16;
    fixture.height = 16;
    fixture.photometric = "PALETTE COLOR";
    for (unsigned i = 0; i < 256; ++i) {
        fixture.red.push_back(uint16_t(i * 257));
        fixture.green.push_back(uint16_t((255 - i) * 257));
        fixture.blue.push_back(uint16_t((i * 7 % 256) * 257));
    }
    fixture.values = ramp(fixture, [](unsigned x, unsigned y, unsigned) { return y * 16 + x; });
    for (const std::vector<std::string>& recompress : {std::vector<std::string>{}, {"--rle"}}) {
        const tmdicom::Picture p = written(fixture, recompress, recompress.empty() ? "pal.dcm" : "pal-rle.dcm");
        ASSERT_TRUE(p.colour);
        ASSERT_EQ(p.samples.size(), 16u * 16u * 3u);
        for (unsigned i : {0u, 1u, 77u, 200u, 255u}) {
            const unsigned x = i % 16, y = i / 16;
            const unsigned scale = p.depth == 16 ? 257 : 1;
            EXPECT_EQ(sample(p, 0, x, y, 0), i * scale) << i;
            EXPECT_EQ(sample(p, 0, x, y, 1), (255 - i) * scale) << i;
            EXPECT_EQ(sample(p, 0, x, y, 2), (i * 7 % 256) * scale) << i;
        }
    }
}

// Frames in order, raw and JPEG lossless; the first frames alone when fewer are asked for;
// the headers without samples.
TEST_F(Tmdicom, MultiFrameFiles) {
    DicomFixture fixture;
    fixture.width = 6;
    fixture.height = 4;
    fixture.frames = 5;
    fixture.values = ramp(fixture, [](unsigned x, unsigned y, unsigned f) { return f * 50 + y * 6 + x; });
    for (const std::vector<std::string>& recompress : {std::vector<std::string>{}, {"--jpeg"}}) {
        const std::string name = recompress.empty() ? "frames.dcm" : "frames-jpeg.dcm";
        const tmdicom::Picture p = written(fixture, recompress, name);
        ASSERT_EQ(p.frames, 5u);
        ASSERT_EQ(p.samples.size(), 5u * 24u);
        for (unsigned f = 0; f < 5; ++f) EXPECT_EQ(sample(p, f, 5, 3), f * 50 + 23) << f;

        tmdicom::Picture some;
        std::string why;
        ASSERT_TRUE(tmdicom::read(at(name), some, why, {false, 2})) << why;
        EXPECT_EQ(some.frames, 5u);
        EXPECT_EQ(some.samples.size(), 2u * 24u);
        ASSERT_TRUE(tmdicom::read(at(name), some, why, {true, 0})) << why;
        EXPECT_EQ(some.frames, 5u);
        EXPECT_EQ(some.width, 6u);
        EXPECT_TRUE(some.samples.empty());
    }
}

// Without a window the range of every frame decides, so a first frame read alone (the
// preview) has the levels it has in the whole file.
TEST_F(Tmdicom, FrameReadAloneKeepsTheLevelsOfTheWholeFile) {
    DicomFixture fixture;
    fixture.width = 4;
    fixture.height = 2;
    fixture.frames = 3;
    fixture.bitsAllocated = fixture.bitsStored = 16;
    fixture.values = ramp(fixture, [](unsigned x, unsigned, unsigned f) { return 1000 + f * 1000 + x * 100; });
    const tmdicom::Picture all = written(fixture, {}, "range.dcm");
    tmdicom::Picture first;
    std::string why;
    ASSERT_TRUE(tmdicom::read(at("range.dcm"), first, why, {false, 1})) << why;
    ASSERT_EQ(first.samples.size(), 8u);
    EXPECT_EQ(std::vector<uint16_t>(all.samples.begin(), all.samples.begin() + 8), first.samples);
    EXPECT_EQ(sample(first, 0, 0, 0), 0);
    EXPECT_NEAR(sample(first, 0, 3, 0), 65535.0 * 300 / 2300, 1);
}

// Old files without preamble and meta header are read, and recognised by their content;
// the tagged signature stands at 128; other formats are no DICOM.
TEST_F(Tmdicom, FilesWithoutMetaHeaderAndTheSignature) {
    DicomFixture fixture;
    fixture.width = 5;
    fixture.height = 3;
    fixture.syntax = "implicit";
    fixture.bitsAllocated = 16;
    fixture.bitsStored = 12;
    fixture.window = {1000, 2000};
    fixture.values = ramp(fixture, [](unsigned x, unsigned y, unsigned) { return x * 400 + y; });
    fixture.meta = false;
    const tmdicom::Picture p = written(fixture, {}, "bare.dcm");
    ASSERT_EQ(p.samples.size(), 15u);
    EXPECT_NEAR(sample(p, 0, 2, 1) / 257.0, windowed(801, 1000, 2000, 255), 0.5);

    auto head = [&](const std::string& name) {
        std::ifstream in(at(name), std::ios::binary);
        std::string bytes(tmdicom::kSignatureBytes, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(in.gcount()));
        return bytes;
    };
    EXPECT_EQ(tmdicom::signature(head("bare.dcm")), tmdicom::Signature::Bare);
    fixture.meta = true;
    written(fixture, {}, "tagged.dcm");
    EXPECT_EQ(tmdicom::signature(head("tagged.dcm")), tmdicom::Signature::Tagged);
    fixture.meta = false;
    fixture.syntax = "explicit";
    written(fixture, {}, "bare-explicit.dcm");
    EXPECT_EQ(tmdicom::signature(head("bare-explicit.dcm")), tmdicom::Signature::Bare);

    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(100, '\0');
    EXPECT_EQ(tmdicom::signature(png), tmdicom::Signature::None);
    EXPECT_EQ(tmdicom::signature(std::string(600, '\0')), tmdicom::Signature::None);
    EXPECT_EQ(tmdicom::signature(std::string("\x08\x00\x05\x00", 4) + std::string(600, '\xff')),
              tmdicom::Signature::None);
}

// A cut file, a file that is no DICOM and a DICOM without pixels are refused with a reason.
TEST_F(Tmdicom, DamagedAndForeignFilesAreRefused) {
    DicomFixture fixture;
    fixture.width = 64;
    fixture.height = 64;
    fixture.bitsAllocated = fixture.bitsStored = 16;
    fixture.values.assign(64 * 64, 1234);
    ASSERT_EQ(tram::test::write_dicom(at("whole.dcm"), fixture), "");
    const auto size = fs::file_size(at("whole.dcm"));
    fs::copy_file(at("whole.dcm"), at("cut.dcm"));
    fs::resize_file(at("cut.dcm"), size - 4000);
    std::ofstream(at("text.dcm")) << "this is no picture at all\n";
    // An element of the meta header that claims a gigabyte: refused before GDCM allocates it.
    {
        std::ifstream in(at("whole.dcm"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string version("\x02\x00\x01\x00OB\x00\x00\x02\x00\x00\x00", 12);
        const auto at_version = bytes.find(version);
        ASSERT_NE(at_version, std::string::npos);
        bytes.replace(at_version + 8, 4, std::string("\x00\x00\x00\x40", 4));
        std::ofstream(at("lying.dcm"), std::ios::binary) << bytes;
        tmdicom::Picture p;
        std::string why;
        EXPECT_FALSE(tmdicom::read(at("lying.dcm"), p, why));
        EXPECT_NE(why.find("(0002,0001) declares 1073741824 bytes"), std::string::npos) << why;
    }
    for (const char* name : {"cut.dcm", "text.dcm", "missing.dcm"}) {
        SCOPED_TRACE(name);
        tmdicom::Picture p;
        std::string why;
        EXPECT_FALSE(tmdicom::read(at(name), p, why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(p.samples.empty());
    }
}
