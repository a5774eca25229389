#pragma once
// Test helpers for the legacy-format companions and their chains: run an independent tool
// (ImageMagick, netpbm, GraphicsMagick) with an argument list and a time limit, write
// fixture pictures byte by byte, and read pictures back as raw RGB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/child_process.h"

namespace legacytest {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r, g, b;
};
using Pattern = std::function<Rgb(int x, int y)>;

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A folder of its own under TMPDIR for one test.
inline fs::path fresh_dir(const std::string& name) {
    static int serial = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("legacy-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

inline ToolRun tool(const std::vector<std::string>& argv, const std::string& input = "") {
    fs::path out = fs::temp_directory_path() / ("tool-" + std::to_string(::getpid()) + ".out");
    tram::ChildRun r = tram::run_child(argv, input, out.string(), std::chrono::seconds(120));
    ToolRun t{r.succeeded() ? 0 : (r.exitCode >= 0 ? r.exitCode : -1), read_bytes(out), r.errorText};
    fs::remove(out);
    return t;
}

inline bool have(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && ::access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
    return false;
}

#define LEGACY_REQUIRE(...)                                                                      \
    do {                                                                                         \
        for (const char* t : {__VA_ARGS__})                                                      \
            if (!legacytest::have(t)) GTEST_SKIP() << t << " is not installed (tools/setup.sh)"; \
    } while (0)

// "FORMAT WxH" as identify sees it; "" when it cannot read the file.
inline std::string identify(const fs::path& p, const std::string& reader = "") {
    ToolRun r = tool({"identify", "-format", "%m %wx%h", reader + p.string()});
    return r.status == 0 ? r.out : "";
}

// The picture as 8-bit RGB bytes, read by ImageMagick (or GraphicsMagick with gm).
inline std::string rgb_of(const fs::path& p, bool gm = false, const std::string& reader = "") {
    std::vector<std::string> argv;
    if (gm)
        argv = {"gm", "convert", reader + p.string(), "-depth", "8", "rgb:-"};
    else
        argv = {"convert", reader + p.string(), "-depth", "8", "rgb:-"};
    ToolRun r = tool(argv);
    return r.status == 0 ? r.out : "";
}

inline std::string expected_rgb(int w, int h, const Pattern& f) {
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = f(x, y);
            s += char(c.r);
            s += char(c.g);
            s += char(c.b);
        }
    return s;
}

// A fixture written byte by byte: P6 (colour), P5 (grey from red) or P4 (black where red < 128).
inline void write_pnm(const fs::path& p, int w, int h, char kind, const Pattern& f) {
    std::string s = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                    (kind == '4' ? "" : "255\n");
    if (kind == '4') {
        for (int y = 0; y < h; ++y) {
            std::string row(size_t(w + 7) / 8, '\0');
            for (int x = 0; x < w; ++x)
                if (f(x, y).r < 128) row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
            s += row;
        }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgb c = f(x, y);
                s += char(c.r);
                if (kind == '6') {
                    s += char(c.g);
                    s += char(c.b);
                }
            }
    }
    write_bytes(p, s);
}

// Patterns of 8 × 8 blocks, so every picture cell of the home-computer formats holds one colour.
inline Pattern blocks(std::vector<Rgb> colours) {
    return [colours](int x, int y) { return colours[size_t((x / 8 + 3 * (y / 8)) % int(colours.size()))]; };
}
inline Rgb grey(uint8_t v) { return {v, v, v}; }
inline const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255};

}  // namespace legacytest
