#pragma once
// Independent readers for the tests: ImageMagick's command-line tools, run as child
// processes, and small file helpers.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/child_process.h"

namespace misctest {

namespace fs = std::filesystem;

// Standard output of the command, or "" when it failed.
inline std::string run(std::vector<std::string> argv) {
    fs::path out = fs::temp_directory_path() / ("misctest-" + std::to_string(::getpid()) + ".out");
    tram::ChildRun r = tram::run_child(argv, "", out.string(), std::chrono::seconds(60));
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(out);
    return r.succeeded() ? text : std::string();
}

// "width height" of the first picture, "" when ImageMagick cannot read it.
inline std::string size_of(const std::string& path) { return run({"identify", "-format", "%w %h\n", path + "[0]"}); }
inline std::string format_of(const std::string& path) { return run({"identify", "-format", "%m\n", path + "[0]"}); }
// The colour of one pixel as "r,g,b" (8-bit), "" when unreadable.
inline std::string pixel(const std::string& path, int x, int y) {
    return run({"convert", path + "[0]", "-depth", "8", "-format",
                "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                    "}.r+0.5)],"
                    "%[fx:int(255*p{" +
                    std::to_string(x) + "," + std::to_string(y) +
                    "}.g+0.5)],"
                    "%[fx:int(255*p{" +
                    std::to_string(x) + "," + std::to_string(y) + "}.b+0.5)]",
                "info:"});
}
inline bool magick(std::vector<std::string> args) {
    args.insert(args.begin(), "convert");
    fs::path out = fs::temp_directory_path() / ("misctest-" + std::to_string(::getpid()) + ".log");
    tram::ChildRun r = tram::run_child(args, "", out.string(), std::chrono::seconds(120));
    fs::remove(out);
    return r.succeeded();
}

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
inline void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
inline void put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
}

inline fs::path fresh_folder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

}  // namespace misctest
