#pragma once
// Test helpers: run an independent reader (identify, pdfinfo, gs, xvminitoppm) with an
// argument list and a time limit, and make fixtures from the library's built-in images.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tmgraph/tmgraph.h"

extern char** environ;

namespace imgtest {

struct ToolResult {
    int status = -1;
    std::string out;
};

// Runs program with args under `timeout 120`; stdout (and stderr when asked) captured.
inline ToolResult run_tool(const std::vector<std::string>& args, bool withStderr = false) {
    namespace fs = std::filesystem;
    std::string outPath = (fs::temp_directory_path() / ("tool-" + std::to_string(::getpid()) + ".out")).string();
    std::vector<std::string> all = {"timeout", "120"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (withStderr) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ToolResult r;
    if (posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    r.out = s.str();
    std::remove(outPath.c_str());
    return r;
}

// identify -format FORMAT file; "" when identify fails.
inline std::string identify(const std::string& file, const std::string& format = "%m %wx%h\\n") {
    ToolResult r = run_tool({"identify", "-format", format, file});
    return r.status == 0 ? r.out : std::string();
}

// The page count that pdfinfo reports, -1 when it cannot read the file.
inline int pdf_pages(const std::string& path) {
    ToolResult r = run_tool({"pdfinfo", path});
    auto at = r.out.find("\nPages:");
    if (r.status != 0 || at == std::string::npos) return -1;
    return std::atoi(r.out.c_str() + at + 7);
}

inline bool tool_exists(const std::string& name) {
    return run_tool({"sh", "-c", "command -v \"$0\"", name}).status == 0;
}

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder under the test's TMPDIR.
inline std::string make_folder(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// Writes a built-in image ("rose:", "logo:", "granite:") to path through the layer.
inline bool make_fixture(const std::string& builtin, const std::string& path) {
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = builtin;
    tmgraph::Image* image = tmgraph::ReadImage(&info);
    if (image == nullptr) return false;
    tmgraph::SetImageFileName(image, path);
    info.filename = path;
    tmgraph::SetImageInfo(&info, 1);
    int ok = tmgraph::WriteImage(&info, image);
    tmgraph::DestroyImage(image);
    return ok == 1;
}

}  // namespace imgtest
