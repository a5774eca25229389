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
    // 0 when written; the reason of a failure is kept in error_.
    int to_hdf(const std::string& jpeg, const std::string& hdf) {
        const tram::WriteResult r = tmhdf::jpeg_to_hdf(jpeg, hdf);
        error_ = r.error;
        return r.ok ? 0 : 1;
    }
    // The number of pictures written, with the reason in error_.
    int from_hdf(const std::string& hdf, const std::string& pattern) {
        const tram::CountResult r = tmhdf::hdf_to_pictures(hdf, pattern);
        error_ = r.error;
        return r.count;
    }
    fs::path dir_;
    std::string error_;
};

TEST_F(Tmhdf, OnePictureThereAndBack) {
    ASSERT_EQ(to_hdf(at("a.jpg"), at("a.hdf")), 0) << error_;
    EXPECT_EQ(read_bytes(at("a.hdf")).substr(0, 4), "\x0e\x03\x13\x01");  // the HDF signature
    fs::create_directories(dir_ / "out");
    EXPECT_EQ(from_hdf(at("a.hdf"), at("out/a#.jpg")), 1) << error_;
    EXPECT_EQ(identify(at("out/a1.jpg")), "JPEG 64x40");
    // A target that exists is replaced, not added to.
    ASSERT_EQ(to_hdf(at("b.jpg"), at("a.hdf")), 0) << error_;
    EXPECT_EQ(from_hdf(at("a.hdf"), at("out/again#.jpg")), 1);
    EXPECT_EQ(identify(at("out/again1.jpg")), "JPEG 30x20");
}

TEST_F(Tmhdf, EveryPictureOfTheFileIsNumberedInOrder) {
    // Two pictures in one file, the way HDF's own tool adds them (it takes a path that
    // begins with "/" for a switch).
    auto rel = [this](const char* name) { return "./" + fs::relative(dir_ / name).string(); };
    ASSERT_EQ(tool({"jpeg2hdf", rel("a.jpg"), rel("two.hdf")}).status, 0);
    ASSERT_EQ(tool({"jpeg2hdf", rel("b.jpg"), rel("two.hdf")}).status, 0);
    EXPECT_EQ(from_hdf(at("two.hdf"), at("p#.jpg")), 2) << error_;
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
                    rel("img.raw")})
                  .status,
              0);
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
    ASSERT_EQ(from_hdf(at("r8.hdf"), at("out/r#.jpg")), 1) << error_;
    std::string expected;
    for (unsigned char i : index) expected += palette.substr(size_t(i) * 3, 3);
    EXPECT_EQ(rgb_of(dir_ / "out/r1.jpg"), expected);
    ASSERT_EQ(from_hdf(rgbHdf, at("out/t#.jpg")), 2) << error_;
    EXPECT_EQ(rgb_of(dir_ / "out/t1.jpg"), rgb);
    EXPECT_EQ(rgb_of(dir_ / "out/t2.jpg"), rgb);

    // Cut inside the image data, or a reference table that points nowhere.
    const std::string whole = read_bytes(at("r8.hdf"));
    write_bytes(at("cut.hdf"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(from_hdf(at("cut.hdf"), at("out/c#.jpg")), 0);
    EXPECT_NE(error_, "");
    EXPECT_FALSE(fs::exists(dir_ / "out/c1.jpg"));
}

TEST_F(Tmhdf, WhatCannotBeReadWritesNothing) {
    write_bytes(at("bad.hdf"), "not an HDF file");
    EXPECT_EQ(from_hdf(at("bad.hdf"), at("x#.jpg")), 0);
    // The batch's line names the file already: the reason does not say it again.
    EXPECT_EQ(error_.rfind("the file is damaged or truncated (", 0), 0u) << error_;
    ASSERT_EQ(to_hdf(at("a.jpg"), at("a.hdf")), 0);
    EXPECT_EQ(from_hdf(at("a.hdf"), at("nohash.jpg")), 0);
    EXPECT_FALSE(fs::exists(at("nohash.jpg")));
    write_bytes(at("bad.jpg"), "not a JPEG");
    EXPECT_NE(to_hdf(at("bad.jpg"), at("bad-out.hdf")), 0);
    EXPECT_FALSE(fs::exists(at("bad-out.hdf")));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind(".tramorine-", 0), std::string::npos) << e.path();
}

// The data descriptors of an HDF file (tag, ref, offset, length, big-endian) begin after the
// signature and the block's count and next-block offset.
constexpr size_t kFirstDescriptor = 4 + 2 + 4;
void put_be(std::string& bytes, size_t at, uint32_t value, int n) {
    for (int i = 0; i < n; ++i) bytes[at + size_t(i)] = char(value >> (8 * (n - 1 - i)) & 0xFF);
}
size_t descriptor_of(const std::string& hdf, unsigned tag) {
    const unsigned count = unsigned(uint8_t(hdf[4])) << 8 | uint8_t(hdf[5]);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kFirstDescriptor + i * 12;
        if ((unsigned(uint8_t(hdf[at])) << 8 | uint8_t(hdf[at + 1])) == tag) return at;
    }
    return std::string::npos;
}

// The library trusts the file's descriptors: a version record longer than its buffer
// overran the stack when the file was opened. Such files, and descriptors that point past
// the end or run in a circle, are refused before the library or hdf2jpeg sees them.
TEST_F(Tmhdf, FilesWhoseDescriptorsLieAreRefusedUnread) {
    ASSERT_EQ(to_hdf(at("a.jpg"), at("a.hdf")), 0) << error_;
    const std::string whole = read_bytes(at("a.hdf"));
    const size_t version = descriptor_of(whole, 30);
    ASSERT_NE(version, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"long-version", whole},
                 {"past-end", whole},
                 {"circle", whole},
                 {"cut", whole.substr(0, kFirstDescriptor + 30)}};
    put_be(cases[0].bytes, version + 8, 157, 4);
    put_be(cases[1].bytes, version + 4, uint32_t(whole.size() - 10), 4);
    put_be(cases[2].bytes, 6, 4, 4);  // the next block is this one
    fs::create_directories(dir_ / "out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(at(std::string(c.name) + ".hdf"), c.bytes);
        EXPECT_EQ(from_hdf(at(std::string(c.name) + ".hdf"), at("out/" + std::string(c.name) + "#.jpg")), 0);
        EXPECT_NE(error_.find("the file is damaged or truncated"), std::string::npos) << error_;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// An 8-bit image record longer than the image (the library reads it whole into the image's
// buffer), and a width that no record of the file could hold (its run-length decoder reads
// past the record): the first is read within bounds, the second refused.
TEST_F(Tmhdf, RasterRecordsThatDisagreeWithTheImageSize) {
    LEGACY_REQUIRE("r8tohdf");
    write_bytes(at("pal.raw"), std::string(768, '\x40'));
    write_bytes(at("img.raw"), std::string(12 * 5, '\x07'));
    auto rel = [this](const char* name) { return "./" + fs::relative(dir_ / name).string(); };
    ASSERT_EQ(tool({"r8tohdf", "12", "5", rel("raw.hdf"), "-p", rel("pal.raw"), "-r", rel("img.raw")}).status, 0);
    ASSERT_EQ(tool({"r8tohdf", "12", "5", rel("rle.hdf"), "-p", rel("pal.raw"), "-c", rel("img.raw")}).status, 0);
    std::string longRecord = read_bytes(at("raw.hdf"));
    for (unsigned tag : {202u, 302u}) {  // the raster image, under both of its tags
        const size_t dd = descriptor_of(longRecord, tag);
        ASSERT_NE(dd, std::string::npos);
        put_be(longRecord, dd + 8, 128, 4);
    }
    write_bytes(at("long.hdf"), longRecord);
    std::string wide = read_bytes(at("rle.hdf"));
    const size_t dims = descriptor_of(wide, 300);  // width and height, 4 bytes each
    ASSERT_NE(dims, std::string::npos);
    const size_t record = (unsigned(uint8_t(wide[dims + 4])) << 24 | unsigned(uint8_t(wide[dims + 5])) << 16 |
                           unsigned(uint8_t(wide[dims + 6])) << 8 | uint8_t(wide[dims + 7]));
    put_be(wide, record, 0x007F000C, 4);
    write_bytes(at("wide.hdf"), wide);

    fs::create_directories(dir_ / "out");
    EXPECT_EQ(from_hdf(at("long.hdf"), at("out/l#.jpg")), 1) << error_;
    EXPECT_EQ(identify(at("out/l1.jpg")), "PPM 12x5");
    EXPECT_EQ(rgb_of(at("out/l1.jpg")), std::string(12 * 5 * 3, '\x40'));
    EXPECT_EQ(from_hdf(at("wide.hdf"), at("out/w#.jpg")), 0);
    EXPECT_NE(error_.find("8323084 x 5 pixels"), std::string::npos) << error_;
    EXPECT_FALSE(fs::exists(at("out/w1.jpg")));
}

}  // namespace
