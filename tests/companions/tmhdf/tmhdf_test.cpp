// Tmhdf: JPEG pictures made in the test into HDF and back out, numbered from the pattern's
// "#"; HDF files it cannot read and patterns without "#" write nothing.
#include <gtest/gtest.h>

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
