// Tmhdf: JPEG pictures made in the test into HDF and back out, numbered from the pattern's
// "#"; HDF files it cannot read and patterns without "#" write nothing.
#include <gtest/gtest.h>

#include <hdf/hdf.h>

#include "legacy_tools.h"
#include "tmhdf/tmhdf.h"

namespace {

using namespace legacytest;

class Tmhdf : public ::testing::Test {
protected:
    void SetUp() override {
        LEGACY_REQUIRE("jpeg2hdf", "hdf2jpeg", "convert");
        dir_ = fresh_dir("tmhdf");
        ASSERT_EQ(tool({"convert", "-size", "64x40", "gradient:red-blue", at("a.jpg")}).status, 0);
        ASSERT_EQ(tool({"convert", "-size", "30x20", "xc:green", at("b.jpg")}).status, 0);
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    int to_hdf(const std::string& jpeg, const std::string& hdf) {
        tram::ArgVector args{"Tramorine", jpeg, hdf};
        return tmhdf::op1(args.count(), args.argv());
    }
    int from_hdf(const std::string& hdf, const std::string& pattern) {
        tram::ArgVector args{"Tramorine", hdf, pattern};
        return tmhdf::op2(args.count(), args.argv());
    }
    fs::path dir_;
};

TEST_F(Tmhdf, OnePictureThereAndBack) {
    ASSERT_EQ(to_hdf(at("a.jpg"), at("a.hdf")), 0) << tmhdf::last_error();
    EXPECT_EQ(read_bytes(at("a.hdf")).substr(0, 4), "\x0e\x03\x13\x01");  // the HDF signature
    fs::create_directories(dir_ / "out");
    EXPECT_EQ(from_hdf(at("a.hdf"), at("out/a#.jpg")), 1) << tmhdf::last_error();
    EXPECT_EQ(identify(at("out/a1.jpg")), "JPEG 64x40");
    // A target that exists is replaced, not added to.
    ASSERT_EQ(to_hdf(at("b.jpg"), at("a.hdf")), 0) << tmhdf::last_error();
    EXPECT_EQ(from_hdf(at("a.hdf"), at("out/again#.jpg")), 1);
    EXPECT_EQ(identify(at("out/again1.jpg")), "JPEG 30x20");
}

TEST_F(Tmhdf, EveryPictureOfTheFileIsNumberedInOrder) {
    // Two pictures in one file, the way HDF's own tool adds them (it takes a path that
    // begins with "/" for a switch).
    auto rel = [this](const char* name) { return "./" + fs::relative(dir_ / name).string(); };
    ASSERT_EQ(tool({"jpeg2hdf", rel("a.jpg"), rel("two.hdf")}).status, 0);
    ASSERT_EQ(tool({"jpeg2hdf", rel("b.jpg"), rel("two.hdf")}).status, 0);
    EXPECT_EQ(from_hdf(at("two.hdf"), at("p#.jpg")), 2) << tmhdf::last_error();
    EXPECT_EQ(identify(at("p1.jpg")), "JPEG 64x40");
    EXPECT_EQ(identify(at("p2.jpg")), "JPEG 30x20");
}

// Raster images that are not JPEG: an 8-bit run-length image with its palette (written by
// HDF's r8tohdf) and 24-bit images, pixel and plane interlaced (written by the library),
// each checked pixel for pixel by ImageMagick against the colours they were made of.
TEST_F(Tmhdf, RasterImagesWithPaletteOrTrueColour) {
    LEGACY_REQUIRE("r8tohdf");
    const int w = 12, h = 5;
    std::string palette, index;
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(255 - i), char(i / 2)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) index += char(x < 6 ? 10 : 200 + y);  // runs for the RLE
    std::string planar;  // r8tohdf takes the palette as 256 reds, 256 greens, 256 blues
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) planar += palette[size_t(i) * 3 + c];
    write_bytes(at("pal.raw"), planar);
    write_bytes(at("img.raw"), index);
    auto rel = [this](const char* name) { return "./" + fs::relative(dir_ / name).string(); };
    ASSERT_EQ(tool({"r8tohdf", std::to_string(w), std::to_string(h), rel("r8.hdf"), "-p", rel("pal.raw"), "-c",
                    rel("img.raw")}).status, 0);
    auto pattern = [](int x, int y) { return Rgb{uint8_t(x * 20), uint8_t(y * 50), uint8_t(255 - x * 20)}; };
    const std::string rgb = expected_rgb(w, h, pattern);
    std::string planes;
    for (int c = 0; c < 3; ++c)
        for (size_t p = 0; p < rgb.size() / 3; ++p) planes += rgb[p * 3 + c];
    const std::string rgbHdf = at("rgb.hdf");
    ASSERT_EQ(DF24setil(DFIL_PIXEL), SUCCEED);
    ASSERT_EQ(DF24addimage(const_cast<char*>(rgbHdf.c_str()), const_cast<char*>(rgb.data()), w, h), SUCCEED);
    ASSERT_EQ(DF24setil(DFIL_PLANE), SUCCEED);
    ASSERT_EQ(DF24addimage(const_cast<char*>(rgbHdf.c_str()), const_cast<char*>(planes.data()), w, h), SUCCEED);

    fs::create_directories(dir_ / "out");
    ASSERT_EQ(from_hdf(at("r8.hdf"), at("out/r#.jpg")), 1) << tmhdf::last_error();
    std::string expected;
    for (unsigned char i : index) expected += palette.substr(size_t(i) * 3, 3);
    EXPECT_EQ(rgb_of(dir_ / "out/r1.jpg"), expected);
    ASSERT_EQ(from_hdf(rgbHdf, at("out/t#.jpg")), 2) << tmhdf::last_error();
    EXPECT_EQ(rgb_of(dir_ / "out/t1.jpg"), rgb);
    EXPECT_EQ(rgb_of(dir_ / "out/t2.jpg"), rgb);

    // Cut inside the image data, or a reference table that points nowhere.
    const std::string whole = read_bytes(at("r8.hdf"));
    write_bytes(at("cut.hdf"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(from_hdf(at("cut.hdf"), at("out/c#.jpg")), 0);
    EXPECT_STRNE(tmhdf::last_error(), "");
    EXPECT_FALSE(fs::exists(dir_ / "out/c1.jpg"));
}

TEST_F(Tmhdf, WhatCannotBeReadWritesNothing) {
    write_bytes(at("bad.hdf"), "not an HDF file");
    EXPECT_EQ(from_hdf(at("bad.hdf"), at("x#.jpg")), 0);
    EXPECT_NE(std::string(tmhdf::last_error()).find("hdf2jpeg"), std::string::npos);
    ASSERT_EQ(to_hdf(at("a.jpg"), at("a.hdf")), 0);
    EXPECT_EQ(from_hdf(at("a.hdf"), at("nohash.jpg")), 0);
    EXPECT_FALSE(fs::exists(at("nohash.jpg")));
    write_bytes(at("bad.jpg"), "not a JPEG");
    EXPECT_NE(to_hdf(at("bad.jpg"), at("bad-out.hdf")), 0);
    EXPECT_FALSE(fs::exists(at("bad-out.hdf")));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind(".tramorine-", 0), std::string::npos) << e.path();
}

}  // namespace
