#pragma once
// Test folders of the bitmap-route tests, over the bitmap-library test helpers (the
// independent tools, compare, whole-file reads).
#include <algorithm>

#include "picture_files.h"
#include "tests/support/readers.h"

namespace bitmaptest {

namespace fs = std::filesystem;
using bmptest::differing_pixels;
using bmptest::read_file;
using bmptest::write_file;
using tram::test::ProgramRun;
using tram::test::run_program;

// A netpbm reader's output as a file.
inline bool netpbm_to(const std::string& program, const std::string& in, const std::string& out) {
    return bmptest::tool_to_file({program, in}, out);
}

// "%m %w %h" of the first image, "" when identify cannot read it.
inline std::string identify(const std::string& path) {
    std::string all = tram::test::identify(path, "%m %w %h\n");
    return all.substr(0, all.find('\n'));
}

// A folder with work/ (the batch's temporary folder) and out/ (the target folder).
class Folder : public bmptest::Folder {
protected:
    void SetUp() override {
        bmptest::Folder::SetUp();
        fs::create_directories(root / "work");
        fs::create_directories(root / "out");
    }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }

    // A picture made by ImageMagick (the format from the name's extension), 8 bits a channel.
    std::string picture(const std::string& name, int w = 40, int h = 30, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {
            "convert",        "-seed",  "5", "-size", std::to_string(w) + "x" + std::to_string(h),
            "plasma:fractal", "-depth", "8"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(at(name));
        bmptest::tool(args);
        return at(name);
    }

    // Names in the out folder, sorted.
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root / "out")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace bitmaptest
