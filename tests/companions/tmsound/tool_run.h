#pragma once
// Runs an independent tool (sox, soxi, mpg123, lame) for a test: an argument list, never a
// shell line, under a time limit, with its standard output returned.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace soundtest {

struct ToolResult {
    int status = -1;  // exit code, -1 when it could not run
    std::string out;
};

inline ToolResult run_tool(std::vector<std::string> args, int seconds = 120) {
    std::vector<std::string> full = {"timeout", std::to_string(seconds)};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFd[2];
    ToolResult result;
    if (pipe(pipeFd) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    pid_t pid;
    int rc = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool tool_exists(const std::string& name) {
    return run_tool({"sh", "-c", "command -v \"$0\" >/dev/null", name}).status == 0;
}

// In a test: skips it, with the reason, when one of the tools is not installed.
#define TM_REQUIRE_TOOLS(...)                                                              \
    do {                                                                                   \
        for (const char* tool : {__VA_ARGS__})                                             \
            if (!soundtest::tool_exists(tool))                                             \
                GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)";  \
    } while (0)

// soxi's value for one switch ("-r", "-c", "-s" ...), or -1.
inline double soxi(const std::string& option, const std::string& path) {
    // soxi exits with 1 after printing a value it read when the header has no length.
    ToolResult r = run_tool({"soxi", option, path});
    if (r.status < 0 || r.out.empty() || !std::isdigit(static_cast<unsigned char>(r.out[0])))
        return -1;
    return std::stod(r.out);
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under TMPDIR for one test.
inline std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A sine sweep written by SoX: seconds long, at rate and channels, 16-bit.
inline bool make_sweep(const std::filesystem::path& path, int rate, int channels, double seconds) {
    return run_tool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels),
                     "-b", "16", path.string(), "synth", std::to_string(seconds), "sine",
                     "200-2000", "gain", "-3"})
               .status == 0;
}

}  // namespace soundtest
