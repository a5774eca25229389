#pragma once
// Test folders and the independent tools of the bitmap-route tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace bitmaptest {

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels that differ (compare -metric AE); -1 when compare cannot read both.
inline long differing_pixels(const std::string& a, const std::string& b, const std::string& fuzz = "0") {
    ProgramRun r = run_program({"compare", "-metric", "AE", "-fuzz", fuzz, a, b, "null:"});
    if (r.status != 0 && r.status != 1) return -1;
    return std::atol(r.err.c_str());
}

// A netpbm reader's output as a file.
inline bool netpbm_to(const std::string& program, const std::string& in, const std::string& out) {
    ProgramRun r = run_program({program, in});
    if (r.status != 0) return false;
    std::ofstream(out, std::ios::binary) << r.out;
    return true;
}

// "%m %w %h" of the first image, "" when identify cannot read it.
inline std::string identify(const std::string& path) {
    ProgramRun r = run_program({"identify", "-format", "%m %w %h\n", path});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        root = fs::path(tmp && *tmp ? tmp : "/tmp") /
               ("route-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "work");
        fs::create_directories(root / "out");
    }
    void TearDown() override { fs::remove_all(root); }
    std::string at(const std::string& name) const { return (root / name).string(); }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }

    // A picture made by ImageMagick (the format from the name's extension).
    std::string picture(const std::string& name, int w = 40, int h = 30, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"convert", "-seed", "5", "-size", std::to_string(w) + "x" + std::to_string(h),
                                         "plasma:fractal", "-depth", "8"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(at(name));
        ProgramRun r = run_program(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return at(name);
    }

    // Names in the out folder, sorted.
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root / "out")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
};

}  // namespace bitmaptest
