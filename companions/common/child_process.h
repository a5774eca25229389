#pragma once
// Runs a converter program as a child process: an argument list (never a shell line), the
// standard input and output redirected to files, a time limit after which the child and
// everything it started are killed, and its standard error kept for the failure reason.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "common/checked_write.h"
#include "common/paths.h"
#include "common/parent_death.h"

extern char** environ;

namespace tram {

// Set from a signal handler or the window when the user stops the batch: a running child
// and everything it started are killed at once instead of at the end of its time limit.
inline std::atomic<bool>& child_stop_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}
inline void request_child_stop() { child_stop_flag().store(true); }
inline void clear_child_stop() { child_stop_flag().store(false); }
inline bool child_stop_requested() { return child_stop_flag().load(); }

struct ChildRun {
    bool started = false;
    bool timedOut = false;
    bool stopped = false;   // killed because the user stopped the batch
    int exitCode = -1;      // -1 unless the child exited normally
    int writeError = 0;     // errno of a failed write of its standard output to the file
    std::string errorText;  // its standard error, cut to a few kilobytes

    bool succeeded() const { return started && !timedOut && !stopped && writeError == 0 && exitCode == 0; }
    // What went wrong, in a line for a summary.
    std::string failure(const std::string& program) const {
        if (!started) return program + " could not be started";
        if (writeError != 0) return write_failure_text(writeError);
        if (stopped) return program + " was stopped";
        if (timedOut) return program + " did not finish in time";
        const std::string last = lastErrorLine();
        return program + " failed" + (last.empty() ? "" : ": " + last);
    }
    // The child ran and refused: for a decoder, the input did not decode.
    bool refused() const { return started && !timedOut && !stopped && writeError == 0 && exitCode > 0; }
    // Programs say what went wrong last, after any progress lines.
    std::string lastErrorLine() const {
        std::string text = errorText;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        return text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    }
};

namespace detail {

// argv[0] as run_child finds it: a name with a slash as it is, else the first executable
// of that name in PATH.
inline std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = paths::join(folder, name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Starts args[0] with input on 0, out on 1 and err on 2, in a process group of its own
// and killed when this process dies (fork, not posix_spawn, for the parent-death
// signal). 0, or the errno why it could not be started.
inline int start_child(const std::vector<char*>& args, const char* input, int out, int err, pid_t* pid) {
    const std::string program = program_path(args[0]);
    if (program.empty()) return ENOENT;
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return errno;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(status[0]);
        ::close(status[1]);
        return error;
    }
    if (child == 0) {
        // Only calls that are safe after a fork of a threaded process.
        auto fail = [&] {
            const int error = errno;
            (void)!::write(status[1], &error, sizeof error);
            ::_exit(127);
        };
        auto place = [&](int fd, int target) {
            if (fd == target ? ::fcntl(fd, F_SETFD, 0) != 0 : ::dup2(fd, target) < 0) fail();
        };
        ::setpgid(0, 0);
        if (!die_with_parent(parent)) ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Above the standard descriptors first, so that placing one never overwrites another.
        out = ::fcntl(out, F_DUPFD_CLOEXEC, 3);
        err = ::fcntl(err, F_DUPFD_CLOEXEC, 3);
        const int in = ::open(input, O_RDONLY | O_CLOEXEC);
        if (out < 0 || err < 0 || in < 0) fail();
        place(out, 1);
        place(err, 2);
        place(in, 0);
        ::execve(program.c_str(), args.data(), environ);
        fail();
    }
    ::close(status[1]);
    int error = 0;
    ssize_t n;
    while ((n = ::read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(status[0]);
    if (n > 0) {
        ::waitpid(child, nullptr, 0);
        return error != 0 ? error : ENOEXEC;
    }
    *pid = child;
    return 0;
}

}  // namespace detail

// argv[0] is looked up in PATH. inputPath "" reads /dev/null; with outputPath "" the
// standard output is kept with the standard error (programs that report on it). Otherwise
// the child writes into a pipe that is copied into outputPath here with checked writes:
// a program that ignores its own write errors cannot leave a short file reported whole.
// How a child's standard output reaches outputPath.
enum class ChildOutput {
    Pipe,  // through a pipe, copied with checked writes
    File,  // the file itself, for programs that seek in their output; checked for a full disk after
};

inline ChildRun run_child(const std::vector<std::string>& argv, const std::string& inputPath,
                          const std::string& outputPath, std::chrono::milliseconds limit,
                          ChildOutput mode = ChildOutput::Pipe) {
    ChildRun run;
    if (argv.empty()) return run;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int errPipe[2], outPipe[2] = {-1, -1};
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return run;
    int outFile = -1;
    if (!outputPath.empty()) {
        outFile = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outFile < 0 || (mode == ChildOutput::Pipe && ::pipe2(outPipe, O_CLOEXEC) != 0)) {
            run.writeError = errno;
            if (outFile >= 0) ::close(outFile);
            ::close(errPipe[0]);
            ::close(errPipe[1]);
            run.started = true;  // the failure is the output file's, not the program's
            return run;
        }
    }
    const int childOut = outputPath.empty() ? errPipe[1] : outPipe[1] >= 0 ? outPipe[1] : outFile;
    pid_t pid = -1;
    const int rc =
        detail::start_child(args, inputPath.empty() ? "/dev/null" : inputPath.c_str(), childOut, errPipe[1], &pid);
    ::close(errPipe[1]);
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    auto close_all = [&] {
        ::close(errPipe[0]);
        if (outPipe[0] >= 0) ::close(outPipe[0]);
    };
    if (rc != 0) {
        close_all();
        if (outFile >= 0) ::close(outFile);
        return run;
    }
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool errOpen = true, outOpen = outPipe[0] >= 0, exited = false, killed = false;
    char buffer[1 << 16];
    // Reads what is ready on both pipes, waiting up to wait ms; 0 when nothing came, -1 once
    // both are closed, else 1.
    auto drain = [&](int wait) {
        pollfd fds[2] = {{errOpen ? errPipe[0] : -1, POLLIN, 0}, {outOpen ? outPipe[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, wait) <= 0) return 0;
        if (fds[0].revents) {
            const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
            if (n <= 0)
                errOpen = false;
            else if (run.errorText.size() < 4096)
                run.errorText.append(buffer, static_cast<size_t>(std::min<ssize_t>(n, 4096)));
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
            if (n <= 0)
                outOpen = false;
            else if (run.writeError == 0 && !write_all(outFile, buffer, static_cast<size_t>(n)))
                run.writeError = errno;
        }
        return errOpen || outOpen ? 1 : -1;
    };
    while (!exited) {
        if (std::chrono::steady_clock::now() >= deadline) run.timedOut = true;
        if (child_stop_requested()) run.stopped = true;
        if (run.timedOut || run.stopped || run.writeError != 0) {
            killed = true;
            break;
        }
        if (!(errOpen || outOpen) || drain(20) < 0) ::usleep(5000);
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (killed) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else {
        // What it wrote just before it exited; a process it left behind holding the pipes
        // open is ended once they stay quiet.
        while ((errOpen || outOpen) && drain(200) > 0) {}
        if (errOpen || outOpen) ::kill(-pid, SIGKILL);
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    close_all();
    // A program that writes the file itself and ignores a failed write exits 0 all the same.
    if (outFile >= 0 && mode == ChildOutput::File && run.succeeded()) run.writeError = probe_write_error(outFile);
    if (outFile >= 0 && !sync_and_close(outFile) && run.writeError == 0) run.writeError = errno;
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
    ChildRun run(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                 ChildOutput mode = ChildOutput::Pipe) const {
        return run_child(argv, in, out, limit, mode);
    }
};

}  // namespace tram
