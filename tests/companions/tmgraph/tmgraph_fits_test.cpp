// FITS through our CFITSIO codec: fixtures of every BITPIX, scaled, in extensions and as
// colour cubes, written here with CFITSIO itself; what we write, read by netpbm.
#include <gtest/gtest.h>
#include <fitsio.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "image_tools.h"

using namespace imgtest;

namespace {

constexpr long kWidth = 4, kHeight = 3;

struct Fixture {
    fitsfile* f = nullptr;
    int status = 0;
    explicit Fixture(const std::string& path) {
        // "!" overwrites; the fixture names hold no other character CFITSIO interprets.
        fits_create_file(&f, ("!" + path).c_str(), &status);
    }
    ~Fixture() {
        int closing = 0;
        if (f != nullptr) fits_close_file(f, &closing);
    }
    // An image HDU; stored values as given, BZERO and BSCALE written as keywords only.
    void image(int bitpix, int naxis, double zero, double scale, const std::vector<double>& stored) {
        long axes[3] = {kWidth, kHeight, 3};
        fits_create_img(f, bitpix, naxis, axes, &status);
        if (zero != 0 || scale != 1) {
            fits_write_key(f, TDOUBLE, "BZERO", &zero, nullptr, &status);
            fits_write_key(f, TDOUBLE, "BSCALE", &scale, nullptr, &status);
            fits_set_bscale(f, 1.0, 0.0, &status);
        }
        long first[3] = {1, 1, 1};
        std::vector<double> copy = stored;
        fits_write_pix(f, TDOUBLE, first, static_cast<LONGLONG>(copy.size()), copy.data(), &status);
    }
    void range(double low, double high) {
        fits_write_key(f, TDOUBLE, "DATAMIN", &low, nullptr, &status);
        fits_write_key(f, TDOUBLE, "DATAMAX", &high, nullptr, &status);
    }
};

tmgraph::Image* read(const std::string& name) {
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = name;
    return tmgraph::ReadImage(&info);
}

int write(tmgraph::Image* image, const std::string& name) {
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = name;
    tmgraph::SetImageInfo(&info, 1);
    tmgraph::SetImageFileName(image, name);
    return tmgraph::WriteImage(&info, image);
}

// The picture we read from path, as 8-bit samples top row first (map "gray" or "rgb"), read
// back from a PNG we write by ImageMagick's PNG reader; "" when we cannot read it.
std::string samples(const std::string& path, const std::string& map) {
    tmgraph::Image* image = read(path);
    if (image == nullptr) return "";
    // A name convert takes as it is (it reads "[1]" as a frame number).
    const std::string png = path.substr(0, path.rfind('/')) + "/samples.png";
    const bool written = write(image, png) == 1;
    tmgraph::DestroyImage(image);
    return written ? run_program({"convert", png, "-depth", "8", map + ":-"}).out : "";
}

// Stored values of a picture whose FITS rows run bottom-up: picture index i (row-major,
// top row first) holds value(i).
template <typename F>
std::vector<double> bottom_up(F value, int planes = 1) {
    std::vector<double> v;
    for (int p = 0; p < planes; ++p)
        for (long fitsRow = 0; fitsRow < kHeight; ++fitsRow)
            for (long x = 0; x < kWidth; ++x) v.push_back(value(p, (kHeight - 1 - fitsRow) * kWidth + x));
    return v;
}

struct Depth {
    const char* name;
    int bitpix;
    double zero, scale;  // physical = zero + scale * stored
    double first, step;  // stored value of pixel i: first + step * i
    bool range;          // DATAMIN and DATAMAX, a quarter of the span beyond the data each side
};

// Unsigned 16 and 32 bits are signed ones with a BZERO; the scales make stored and physical
// values differ, so a reader that skips them is off.
const Depth kDepths[] = {
    {"byte", BYTE_IMG, -100, 2, 10, 20, true},
    {"short_unsigned", SHORT_IMG, 32768, 1, -32000, 5000, true},
    {"short_signed_extremes", SHORT_IMG, 0, 1, -3000, 500, false},
    {"long_scaled", LONG_IMG, 1e6, -0.5, -2e9, 3e8, true},
    {"longlong", LONGLONG_IMG, 5e12, 4, -1e12, 2e11, true},
    {"float", FLOAT_IMG, 1, 0.001, -5.5, 1.25, true},
    {"double_extremes", DOUBLE_IMG, 0, 1, 1e-3, 2.5e-4, false},
};

class FitsDepth : public ::testing::TestWithParam<Depth> {};

TEST_P(FitsDepth, ReadsPhysicalValuesStretchedToTheirRange) {
    const Depth& d = GetParam();
    const std::string path = make_folder(std::string("fits-") + d.name) + "/p.fts";
    const int count = kWidth * kHeight;
    auto physical = [&](int i) { return d.zero + d.scale * (d.first + d.step * i); };
    double low = std::min(physical(0), physical(count - 1)), high = std::max(physical(0), physical(count - 1));
    {
        Fixture f(path);
        f.image(d.bitpix, 2, d.zero, d.scale, bottom_up([&](int, int i) { return d.first + d.step * i; }));
        if (d.range) {
            const double margin = (high - low) / 4;
            low -= margin, high += margin;
            f.range(low, high);
        }
        ASSERT_EQ(f.status, 0);
    }
    const std::string grey = samples(path, "gray");
    ASSERT_EQ(grey.size(), static_cast<std::size_t>(count)) << tmgraph::LastError();
    for (int i = 0; i < count; ++i) {
        const double want = 255 * (physical(i) - low) / (high - low);
        EXPECT_NEAR(static_cast<unsigned char>(grey[i]), want, 1.0) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tmgraph, FitsDepth, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose primary HDU holds no data and whose picture is the first extension; a cube
// of three planes as red, green and blue; a name with the characters CFITSIO's file name
// syntax interprets; a FITS file under another extension.
TEST(TmgraphFits, ExtensionsCubesAndNamesAsTheyAre) {
    const std::string dir = make_folder("fits-layout");
    const std::string mef = dir + "/mef.fits";
    {
        Fixture f(mef);
        long none[1] = {0};
        fits_create_img(f.f, BYTE_IMG, 0, none, &f.status);
        f.image(BYTE_IMG, 2, 0, 1, bottom_up([](int, int i) { return i * 20.0; }));
        f.range(0, 255);
        ASSERT_EQ(f.status, 0);
    }
    std::string grey = samples(mef, "gray");
    ASSERT_EQ(grey.size(), 12u) << tmgraph::LastError();
    EXPECT_EQ(static_cast<unsigned char>(grey[0]), 0);  // the top left pixel: FITS's last row
    EXPECT_EQ(static_cast<unsigned char>(grey[11]), 220);

    // Red rises along the rows, green down them, blue is constant.
    const std::string cube = dir + "/cube[1] +x!.fts";
    {
        Fixture f(dir + "/cube.fts");
        f.image(
            BYTE_IMG, 3, 0, 1,
            bottom_up([](int p, int i) { return p == 0   ? (i % kWidth) * 80.0
                                                : p == 1 ? (i / kWidth) * 100.0
                                                         : 50.0; },
                      3));
        f.range(0, 255);
        ASSERT_EQ(f.status, 0);
    }
    ASSERT_EQ(std::rename((dir + "/cube.fts").c_str(), cube.c_str()), 0);
    std::string rgb = samples(cube, "rgb");
    ASSERT_EQ(rgb.size(), 36u) << tmgraph::LastError();
    auto at = [&](int x, int y, int c) { return static_cast<unsigned char>(rgb[(y * kWidth + x) * 3 + c]); };
    EXPECT_EQ(at(3, 0, 0), 240);
    EXPECT_EQ(at(0, 2, 1), 200);
    EXPECT_EQ(at(1, 1, 2), 50);

    const std::string renamed = dir + "/cube.dat";
    ASSERT_EQ(std::rename(cube.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(samples(renamed, "rgb"), rgb) << tmgraph::LastError();
}

// Grey stays one plane and a 16-bit picture 16 bits; netpbm reads both with every pixel.
TEST(TmgraphFits, WritesGreyAndDeepPicturesAsTheirOwnDepth) {
    const std::string dir = make_folder("fits-write");
    struct Case {
        const char* source;
        std::vector<std::string> make;
        const char* bitpix;
        const char* naxis;
        const char* map;
    } cases[] = {
        {"grey.png", {"rose:", "-colorspace", "gray", "-depth", "8"}, "8", "2", "gray"},
        {"deep.png", {"-size", "40x30", "gradient:red-blue", "-depth", "16"}, "16", "3", "rgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string source = dir + "/" + c.source, target = source + "[x].fts";
        std::vector<std::string> argv = {"convert"};
        argv.insert(argv.end(), c.make.begin(), c.make.end());
        argv.push_back(source);
        ASSERT_EQ(run_program(argv).status, 0);
        tmgraph::Image* image = read(source);
        ASSERT_NE(image, nullptr) << tmgraph::LastError();
        ASSERT_EQ(write(image, target), 1) << tmgraph::LastError();
        tmgraph::DestroyImage(image);
        const std::string header = read_file(target).substr(0, 2880);
        auto card = [&](const std::string& key) {
            const auto at = header.find(key + std::string(8 - key.size(), ' ') + "=");
            return at == std::string::npos ? "" : header.substr(at + 10, 20);
        };
        EXPECT_EQ(card("BITPIX"), std::string(20 - std::strlen(c.bitpix), ' ') + c.bitpix);
        EXPECT_EQ(card("NAXIS"), std::string(19, ' ') + c.naxis);
        ASSERT_TRUE(tram::test::fits_to_pnm(target, dir + "/back.pnm")) << tram::test::library_versions({"netpbm"});
        const std::string depth = c.bitpix;
        auto pixels = [&](const std::string& p) {
            return run_program({"convert", p, "-depth", depth, std::string(c.map) + ":-"}).out;
        };
        EXPECT_TRUE(pixels(dir + "/back.pnm") == pixels(source)) << tram::test::library_versions({"netpbm"});
    }
}

// A file cut inside its data and one with a broken header are not read, and the reason
// names the library that refused them.
TEST(TmgraphFits, DamagedFilesAreRefusedByName) {
    const std::string dir = make_folder("fits-damaged");
    const std::string good = dir + "/good.fts";
    {
        Fixture f(good);
        f.image(SHORT_IMG, 2, 0, 1, std::vector<double>(kWidth * kHeight, 7));
        ASSERT_EQ(f.status, 0);
    }
    const std::string data = read_file(good);
    tram::test::write_file(dir + "/cut.fts", data.substr(0, 2880 + 10));
    std::string broken = data;
    broken.replace(80, 30, "BITPIX  =                   13");
    tram::test::write_file(dir + "/broken.fts", broken);
    for (const char* name : {"cut.fts", "broken.fts"}) {
        EXPECT_EQ(read(dir + "/" + name), nullptr) << name;
        EXPECT_NE(tmgraph::LastError().find("CFITSIO"), std::string::npos) << tmgraph::LastError();
        EXPECT_NE(tmgraph::LastError().find(name), std::string::npos) << tmgraph::LastError();
    }
}

}  // namespace
