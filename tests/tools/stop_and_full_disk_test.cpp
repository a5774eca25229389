// tramorine-batch when the disk fills under parallel work, when it is stopped by a signal
// whatever its worker does, and when what it is given to read is not a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Hostile : public tram::test::TempFolder {
protected:
    Hostile() : TempFolder("hostile") {}
    void SetUp() override {
        TempFolder::SetUp();
        for (const char* f : {"in", "out", "tmp", "config"}) fs::create_directories(root / f);
    }
    void TearDown() override {
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
        TempFolder::TearDown();
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out() const { return (root / "out").string(); }

    // The batch with a private TMPDIR and Settings folder, and extra variables.
    ProgramRun batch(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), kBatch);
        env.push_back("TMPDIR=" + (root / "tmp").string());
        env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
        args.insert(args.begin(), env.begin(), env.end());
        args.insert(args.begin(), "env");
        return run_program(args, 90);
    }
    // The same with standard error joined to standard output, in the order the lines came.
    ProgramRun batch_interleaved(std::vector<std::string> args) {
        args.insert(args.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", kBatch});
        std::vector<std::string> env = {"env", "TMPDIR=" + (root / "tmp").string(),
                                        "XDG_CONFIG_HOME=" + (root / "config").string()};
        args.insert(args.begin(), env.begin(), env.end());
        return run_program(args, 90);
    }
    static void make(const std::vector<std::string>& argv) {
        const ProgramRun r = run_program(argv);
        ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    }
    bool mount_small_disk(const fs::path& folder, int kilobytes, std::string* why) {
        fs::create_directories(folder);
        const std::string size = "size=" + std::to_string(kilobytes) + "k";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            *why = std::strerror(errno);
            return false;
        }
        mounted_ = folder.string();
        return true;
    }
    std::vector<std::string> left_in_tmp() const {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(root / "tmp")) left.push_back(e.path().string());
        return left;
    }

    std::string mounted_;
};

// Seconds of sound a file decodes to, through FFmpeg (mono, 8000 Hz, 16 bits): a target cut
// short decodes to less than its source, whatever its header says.
double decoded_seconds(const std::string& path) {
    const ProgramRun r =
        run_program({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "8000", "-"});
    if (r.status != 0) return -1;
    return static_cast<double>(r.out.size()) / 16000.0;
}

// Bytes of RGB a picture decodes to, through ImageMagick with warnings taken as errors; -1
// when it does not decode.
long long decoded_rgb_bytes(const std::string& path) {
    const ProgramRun r = run_program({"convert", "-regard-warnings", path, "-depth", "8", "rgb:-"});
    return r.status == 0 ? static_cast<long long>(r.out.size()) : -1;
}

// Seven sources onto a 500 KB disk that takes three to five of their targets, one file at a
// time and four at once: every target reported written decodes to its whole length, every
// other one says the disk is full and leaves nothing.
TEST_F(Hostile, OnAFullDiskEveryWrittenTargetIsWholeAndTheOthersSayTheDiskIsFull) {
    std::string why;
    const fs::path disk = root / "disk";
    if (!mount_small_disk(disk, 500, &why)) GTEST_SKIP() << "a 500 KB tmpfs cannot be mounted here: " << why;
    constexpr int kSide = 180;
    struct Case {
        const char* to;
        const char* sourceExtension;
        const char* targetExtension;
    } cases[] = {{"MP3", "wav", "mp3"}, {"WAV", "aiff", "wav"}, {"TIF", "png", "tif"}, {"PNG", "bmp", "png"}};
    for (const Case& c : cases) {
        std::vector<std::string> sources;
        for (int i = 0; i < 7; ++i) {
            const std::string source = in(std::string(c.to) + std::to_string(i) + "." + c.sourceExtension);
            if (std::string(c.to) == "MP3")
                make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "8", "sine",
                      std::to_string(300 + 50 * i)});
            else if (std::string(c.to) == "WAV")
                make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", source, "synth", "8", "sine",
                      std::to_string(300 + 50 * i)});
            else  // noise: the target cannot be compressed below the disk
                make({"convert", "-size", std::to_string(kSide) + "x" + std::to_string(kSide), "xc:", "+noise",
                      "Random", "-seed", std::to_string(i), "-type", "TrueColor", source});
            sources.push_back(source);
        }
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.to) + " --jobs " + jobs);
            for (const auto& e : fs::directory_iterator(disk)) fs::remove_all(e.path());
            std::vector<std::string> args = {"--to", c.to, "--jobs", jobs, "--out", disk.string()};
            args.insert(args.end(), sources.begin(), sources.end());
            const ProgramRun r = batch(args);
            int written = 0, failed = 0;
            // Written files on standard output, failures on standard error.
            std::istringstream lines(r.out + "\n" + r.err);
            for (std::string line; std::getline(lines, line);) {
                if (contains(line, ": ok"))
                    ++written;
                else if (contains(line, ": not written: ")) {
                    ++failed;
                    EXPECT_TRUE(contains(line, "the disk is full")) << line;
                }
            }
            EXPECT_EQ(written + failed, 7) << r.out << r.err;
            EXPECT_GE(failed, 1) << "the disk took every target: the case proves nothing\n" << r.out;
            int found = 0;
            for (const auto& e : fs::directory_iterator(disk)) {
                const std::string name = e.path().filename().string();
                EXPECT_NE(name.rfind(".tramorine", 0), 0u) << "a temporary file was left: " << name;
                if (e.path().extension() != std::string(".") + c.targetExtension) continue;
                ++found;
                EXPECT_TRUE(contains(r.out, e.path().string() + ": ok")) << name << " is there, not reported\n"
                                                                         << r.out;
                if (std::string(c.to) == "MP3" || std::string(c.to) == "WAV")
                    EXPECT_GE(decoded_seconds(e.path().string()), 7.97) << name << " is cut short";
                else
                    EXPECT_EQ(decoded_rgb_bytes(e.path().string()), kSide * kSide * 3) << name << " is cut short";
            }
            EXPECT_EQ(found, written) << r.out;
        }
    }
}

// The batch started with its output in files, to be signalled.
struct Running {
    pid_t pid = -1;
    fs::path out, err;
};

// Every process below pid (its workers, their delegates).
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<std::pair<pid_t, pid_t>> all;  // pid, parent
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state;
        pid_t parent;
        if (rest >> state >> parent) all.push_back({std::stoi(name), parent});
    }
    std::vector<pid_t> found{pid};
    for (size_t i = 0; i < found.size(); ++i)
        for (const auto& [p, parent] : all)
            if (parent == found[i]) found.push_back(p);
    found.erase(found.begin());
    return found;
}

// Every way a worker can keep a file from ending, stopped by SIGINT or SIGTERM: the batch
// ends within two seconds of the signal with the shell's status for it, a line for the
// file, its summary, no process and nothing in TMPDIR left.
TEST_F(Hostile, OneSignalStopsTheBatchWithinTwoSecondsWhateverTheWorkerDoes) {
    std::ofstream(in("loop.ps")) << "%!PS\n{ } loop\n";
    ASSERT_EQ(::mkfifo(in("pipe.png").c_str(), 0600), 0);
    enum class Hang { PostScriptLoop, Fifo, StoppedWorker };
    for (Hang hang : {Hang::PostScriptLoop, Hang::Fifo, Hang::StoppedWorker}) {
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(hang)) + " " + strsignal(signal));
            for (const auto& e : fs::directory_iterator(root / "out")) fs::remove_all(e.path());
            std::vector<std::string> args = {kBatch, "--to", "PNG", "--jobs", "2", "--out", out()};
            if (hang == Hang::Fifo) args.push_back(in("pipe.png"));
            args.push_back(in("loop.ps"));
            Running run;
            run.out = root / "stdout";
            run.err = root / "stderr";
            run.pid = ::fork();
            if (run.pid == 0) {
                ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
                const int o = ::open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int e = ::open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(o, 1);
                ::dup2(e, 2);
                std::vector<char*> argv;
                for (auto& a : args) argv.push_back(a.data());
                argv.push_back(nullptr);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            ASSERT_GT(run.pid, 0);
            // Until Ghostscript runs (a grandchild of a worker), for at most 20 s.
            bool busy = false;
            for (int i = 0; i < 200 && !busy; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                for (pid_t p : descendants(run.pid)) {
                    std::ifstream cmd("/proc/" + std::to_string(p) + "/cmdline");
                    std::string line((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
                    busy |= contains(line, "loop.ps") && !contains(line, "tramorine-batch");
                }
            }
            EXPECT_TRUE(busy) << "no delegate ever read loop.ps";
            if (hang == Hang::StoppedWorker)
                for (pid_t p : descendants(run.pid)) ::kill(p, SIGSTOP);
            const auto signalled = std::chrono::steady_clock::now();
            ::kill(run.pid, signal);
            int status = 0;
            pid_t ended = 0;
            while ((ended = ::waitpid(run.pid, &status, WNOHANG)) == 0 &&
                   std::chrono::steady_clock::now() - signalled < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
            if (ended == 0) {
                ::kill(run.pid, SIGKILL);
                ::waitpid(run.pid, &status, 0);
            }
            const std::string stdoutText = slurp(run.out), stderrText = slurp(run.err);
            EXPECT_LT(seconds, 2.0);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << stderrText;
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
            // The stopped file is told with the failures, on standard error.
            EXPECT_TRUE(contains(stderrText, "loop.ps -> ")) << stderrText;
            EXPECT_TRUE(contains(stderrText, "stopped")) << stderrText;
            EXPECT_TRUE(contains(stderrText, "tramorine-batch: ")) << stderrText;
            EXPECT_TRUE(contains(stderrText, " written")) << "no summary\n" << stderrText;
            if (hang == Hang::Fifo) {
                EXPECT_TRUE(contains(stderrText, "pipe.png: not written: it is a FIFO")) << stderrText;
            }
            EXPECT_TRUE(left_in_tmp().empty()) << left_in_tmp().front();
            EXPECT_TRUE(fs::is_empty(root / "out"));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_NE(run_program({"pgrep", "-f", in("loop.ps")}).status, 0) << "a Ghostscript is still running";
        }
    }
}

// A worker that reads and writes nothing (Ghostscript in a loop) is ended after the stall
// Setting, long before the step limit; the file after it is told first, not held back.
TEST_F(Hostile, AWorkerThatDoesNothingIsEndedAndHoldsNoLineBack) {
    std::ofstream(in("loop.ps")) << "%!PS\n{ } loop\n";
    make({"convert", "-size", "30x20", "xc:blue", in("other.png")});
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun r = batch_interleaved({"--to", "BMP", "--jobs", "2", "--set", "Tramorine/stallSeconds=3", "--out",
                                            out(), in("loop.ps"), in("other.png")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const size_t loop = r.out.find("loop.ps -> "), other = r.out.find("other.png -> ");
    ASSERT_NE(loop, std::string::npos) << r.out;
    ASSERT_NE(other, std::string::npos) << r.out;
    EXPECT_LT(other, loop) << "the finished file waited for the hung one\n" << r.out;
    EXPECT_TRUE(contains(r.out, "read and wrote nothing for 3 seconds")) << r.out;
    EXPECT_EQ(tram::test::identify(out() + "/other.bmp", "%w %h"), "30 20");
    EXPECT_FALSE(fs::exists(out() + "/loop.bmp"));
}

// What is not a file is refused at once, with a reason, and nothing waits on it.
TEST_F(Hostile, WhatIsNotAFileIsRefusedAtOnce) {
    make({"convert", "-size", "30x20", "xc:blue", in("a.png")});
    ASSERT_EQ(::mkfifo(in("pipe.png").c_str(), 0600), 0);
    const std::string list = (root / "list.txt").string();
    std::ofstream(list) << in("pipe.png") << "\n" << in("a.png") << "\n";
    const std::string escaped = in("e\033]0;owned\007x.png");
    make({"convert", "-size", "30x20", "xc:red", escaped});
    const std::string hive = (root / "config" / "Tramorine" / "user.reg").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string says;
        bool settingsFifo = false;
    } cases[] = {
        {"a FIFO named", {in("pipe.png"), in("a.png")}, 1, "pipe.png: not written: it is a FIFO"},
        {"a FIFO listed", {"--files-from", list}, 1, "pipe.png: not written: it is a FIFO"},
        {"a FIFO in a tree", {"-r", (root / "in").string()}, 0, "pipe.png is left out: it is a FIFO"},
        {"a list that never ends",
         {"--files-from", "/dev/zero"},
         2,
         "the list /dev/zero cannot be read: it is a character device"},
        {"a Settings file that is a FIFO",
         {in("a.png")},
         2,
         "the Settings file " + hive + " cannot be read: it is a FIFO",
         true},
        {"a report nowhere",
         {"--report", "/nonexistent/dir/r.json", in("a.png")},
         2,
         "the folder /nonexistent/dir does not exist"},
        {"escape bytes in a name", {escaped}, 0, "e\\033]0;owned\\007x.png"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(root / "out")) fs::remove_all(e.path());
        fs::remove_all(root / "config" / "Tramorine");
        if (c.settingsFifo) {
            fs::create_directories(root / "config" / "Tramorine");
            ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
        }
        std::vector<std::string> args = {"--to", "BMP", "--out", out()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun r = batch(args);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(contains(r.out + r.err, c.says)) << r.out << r.err;
        EXPECT_FALSE(contains(r.out + r.err, "\033")) << "an escape byte reached the terminal";
        // Nothing was converted before an early refusal.
        if (c.status == 2) {
            EXPECT_TRUE(fs::is_empty(root / "out"));
        }
    }
}

}  // namespace

namespace {

// A file that fails leaves its target's name free: the next source of that name takes it,
// whether the first had finished (one at a time) or was still converting (four at once).
TEST_F(Hostile, AFailedFileTakesNoName) {
    std::ofstream(in("same.gif")) << "GIF89a but nothing after it";
    make({"convert", "-size", "30x20", "xc:blue", in("same.png")});
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        for (const auto& e : fs::directory_iterator(root / "out")) fs::remove_all(e.path());
        const ProgramRun r = batch({"--to", "BMP", "--jobs", jobs, "--out", out(), in("same.gif"), in("same.png")});
        EXPECT_TRUE(contains(r.err, "same.gif")) << r.err;  // its failure, on standard error
        EXPECT_TRUE(contains(r.out, in("same.png") + " -> " + out() + "/same.bmp: ok")) << r.out << r.err;
        EXPECT_EQ(tram::test::identify(out() + "/same.bmp", "%w %h"), "30 20");
        EXPECT_FALSE(fs::exists(out() + "/same (2).bmp"));
    }
}

}  // namespace
