#pragma once
// Test helpers over the bitmap library: read and write whole pictures through its calls,
// write a decoded picture as PPM for the independent tools, make sources with ImageMagick
// and count differing pixels with compare.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tmgraphb/tmgraphb.h"

namespace bmptest {

namespace fs = std::filesystem;
using tram::test::have_program;
using tram::test::ProgramRun;
using tram::test::read_file;
using tram::test::run_program;
using tram::test::write_file;

struct Pic {
    tmgraphb::Gbm header;
    std::vector<tmgraphb::GbmRgb> palette = std::vector<tmgraphb::GbmRgb>(256);
    std::vector<unsigned char> data;

    int stride() const { return ((header.w * header.bpp + 31) / 32) * 4; }
    // Colour of pixel (x, y), y from the top, as r, g, b.
    std::array<int, 3> rgb(int x, int y) const {
        const unsigned char* row = data.data() + size_t(header.h - 1 - y) * size_t(stride());
        if (header.bpp == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        int i = header.bpp == 8   ? row[x]
                : header.bpp == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                  : (row[x / 8] >> (7 - x % 8)) & 1;
        return {palette[size_t(i)].r, palette[size_t(i)].g, palette[size_t(i)].b};
    }
};

// 0 on success, else the library's code.
inline int read_pic(const std::string& path, Pic& pic, const std::string& options = "") {
    using namespace tmgraphb;
    gbm_init();
    int ft = 0;
    int err = gbm_guess_filetype(path.c_str(), &ft);
    if (err) return err;
    int fd = gbm_io_open(path.c_str(), kGbmOpenRead);
    if (fd < 0) return kGbmErrRead;
    err = gbm_read_header(path.c_str(), fd, ft, &pic.header, options.c_str());
    if (!err) err = gbm_read_palette(fd, ft, &pic.header, pic.palette.data());
    if (!err) {
        pic.data.assign(size_t(pic.stride()) * size_t(pic.header.h), 0);
        err = gbm_read_data(fd, ft, &pic.header, pic.data.data());
    }
    gbm_io_close(fd);
    gbm_deinit();
    return err;
}

inline int write_pic(const std::string& path, const Pic& pic, const std::string& options = "") {
    using namespace tmgraphb;
    gbm_init();
    int ft = 0;
    int err = gbm_guess_filetype(path.c_str(), &ft);
    if (err) return err;
    int fd = gbm_io_create(path.c_str(), kGbmOpenWrite);
    if (fd < 0) return kGbmErrWrite;
    err = gbm_write(path.c_str(), fd, ft, &pic.header, pic.palette.data(), pic.data.data(), options.c_str());
    gbm_io_close(fd);
    gbm_deinit();
    return err;
}

inline void write_ppm(const std::string& path, const Pic& pic) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << pic.header.w << " " << pic.header.h << "\n255\n";
    for (int y = 0; y < pic.header.h; ++y)
        for (int x = 0; x < pic.header.w; ++x)
            for (int c : pic.rgb(x, y)) out.put(char(c));
}

// Runs a tool and expects it to succeed.
inline ProgramRun tool(const std::vector<std::string>& args) {
    ProgramRun r = run_program(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r;
}

// A tool whose standard output is the result file.
inline bool tool_to_file(const std::vector<std::string>& args, const std::string& outPath) {
    ProgramRun r = run_program(args);
    if (r.status != 0) return false;
    std::ofstream out(outPath, std::ios::binary);
    out << r.out;
    return true;
}

// Pixels that differ between two pictures (any formats ImageMagick reads); -1 when compare
// cannot read them or their sizes differ.
inline long differing_pixels(const std::string& a, const std::string& b, const std::string& fuzz = "0") {
    ProgramRun r = run_program({"compare", "-metric", "AE", "-fuzz", fuzz, a, b, "null:"});
    if (r.status != 0 && r.status != 1) return -1;
    return std::atol(r.err.c_str());
}

// A fresh folder under TMPDIR for one test.
class Folder : public tram::test::TempFolder {
protected:
    Folder() : TempFolder("bmp") {}

    // A picture made by ImageMagick: a plasma of w x h reduced as colourArgs say, written
    // as a Windows 3 BMP.
    std::string source(const std::string& name, int w, int h, std::vector<std::string> colourArgs) {
        std::vector<std::string> args = {
            "convert", "-seed", "7", "-size", std::to_string(w) + "x" + std::to_string(h), "plasma:fractal"};
        args.insert(args.end(), colourArgs.begin(), colourArgs.end());
        args.push_back("BMP3:" + at(name));
        tool(args);
        return at(name);
    }
};

}  // namespace bmptest
