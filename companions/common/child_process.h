#pragma once
// Runs a converter program as a child process: an argument list (never a shell line), the
// standard input and output redirected to files, a time limit after which the child and
// everything it started are killed, and its standard error kept for the failure reason.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace tram {

struct ChildRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;      // -1 unless the child exited normally
    std::string errorText;  // its standard error, cut to a few kilobytes

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
    // What went wrong, in a line for a summary.
    std::string failure(const std::string& program) const {
        if (!started) return program + " could not be started";
        if (timedOut) return program + " did not finish in time";
        // Programs say what went wrong last, after any progress lines.
        std::string why = program + " failed", text = errorText;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        const std::string last = text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
        if (!last.empty()) why += ": " + last;
        return why;
    }
};

// argv[0] is looked up in PATH. inputPath "" reads /dev/null; with outputPath "" the
// standard output is kept with the standard error (programs that report on it).
inline ChildRun run_child(const std::vector<std::string>& argv, const std::string& inputPath,
                          const std::string& outputPath, std::chrono::milliseconds limit) {
    ChildRun run;
    if (argv.empty()) return run;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.empty() ? "/dev/null" : inputPath.c_str(),
                                     O_RDONLY, 0);
    if (outputPath.empty())
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // Its own process group, so a time-out kills whatever it started as well.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(errPipe[0]);
        return run;
    }
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool pipeOpen = true, exited = false;
    while (!exited) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.timedOut = true;
            break;
        }
        if (pipeOpen) {
            pollfd fd{errPipe[0], POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0) {
                char buffer[1024];
                ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
                if (n <= 0) pipeOpen = false;
                else if (run.errorText.size() < 4096) run.errorText.append(buffer, static_cast<size_t>(n));
            }
        } else {
            ::usleep(5000);
        }
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    // What it wrote just before it exited.
    for (pollfd fd{errPipe[0], POLLIN, 0}; exited && pipeOpen && ::poll(&fd, 1, 0) > 0;) {
        char buffer[1024];
        ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (run.errorText.size() < 4096) run.errorText.append(buffer, static_cast<size_t>(n));
    }
    if (run.timedOut) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    ::close(errPipe[0]);
    return run;
}

// What a companion keeps between its operations: why the last one failed (for the
// batch's summary) and how long its converter programs may run.
struct CompanionState {
    static constexpr std::chrono::milliseconds kDefaultLimit{120000};
    std::string error;
    std::chrono::milliseconds limit = kDefaultLimit;

    // Keeps why and returns result (1, the operations' failure, unless told otherwise).
    int fail(std::string why, int result = 1) {
        error = std::move(why);
        return result;
    }
    void set_limit(int milliseconds) {
        limit = milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : kDefaultLimit;
    }
    ChildRun run(const std::vector<std::string>& argv, const std::string& in, const std::string& out) const {
        return run_child(argv, in, out, limit);
    }
};

}  // namespace tram
