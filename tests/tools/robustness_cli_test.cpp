// tramorine-batch where things go wrong: a full disk, a PostScript file that never ends,
// file names the imaging library would read as instructions, and what a killed batch left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "companions/common/leftovers.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class Robustness : public tram::test::TempFolder {
protected:
    Robustness() : TempFolder("robust") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
    }
    void TearDown() override {
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
        TempFolder::TearDown();
    }

    std::string in(const std::string& name) const { return (root / "in" / name).string(); }

    static void make(const std::vector<std::string>& convertArgs) {
        std::vector<std::string> argv = {"convert"};
        argv.insert(argv.end(), convertArgs.begin(), convertArgs.end());
        const ProgramRun r = run_program(argv);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    ProgramRun batch(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        args.insert(args.begin(), kBatch);
        args.insert(args.begin(), env.begin(), env.end());
        args.insert(args.begin(), "env");
        return run_program(args, 90);
    }
    // A batch left running, its output thrown away, to be killed; stepSeconds, when given,
    // its TRAMORINE_STEP_SECONDS.
    static pid_t start_batch(std::vector<std::string> args, const std::string& stepSeconds = "") {
        args.insert(args.begin(), kBatch);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (!stepSeconds.empty()) ::setenv("TRAMORINE_STEP_SECONDS", stepSeconds.c_str(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    static std::vector<std::string> temporaries(const fs::path& folder) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".tramorine", 0) == 0) names.push_back(e.path().string());
        return names;
    }
    // A tmpfs of `kilobytes` at folder, filled up to `free` kilobytes; false (with why) where
    // mounting is refused.
    bool small_full_disk(const fs::path& folder, int kilobytes, int free, std::string* why) {
        fs::create_directories(folder);
        const std::string size = "size=" + std::to_string(kilobytes) + "k";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            *why = std::strerror(errno);
            return false;
        }
        mounted_ = folder.string();
        std::ofstream(folder / "spare", std::ios::binary) << std::string(size_t(free) * 1024, 'x');
        const int fd = ::open((folder / "fill").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {}
        ::close(fd);
        fs::remove(folder / "spare");
        return true;
    }

private:
    std::string mounted_;
};

// One target of each kind of writer on a disk with a few kilobytes left: a netpbm child,
// the imaging library (its own writer and one it is handed past the system policy), SoX
// and a codec of ours. Each fails as a full disk, with no target and no temporary file.
TEST_F(Robustness, FullDiskFailsEveryWriterWithNoTargetLeft) {
    const fs::path full = root / "full";
    std::string why;
    if (!small_full_disk(full, 256, 8, &why)) GTEST_SKIP() << "cannot mount a small tmpfs here: " << why;
    make({"-size", "320x200", "plasma:", in("screen.png")});
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-b", "8", in("tone.wav"), "synth", "3", "sine", "440"}).status,
              0);
    struct Case {
        const char* to;
        std::string source;
        const char* target;
    } cases[] = {
        {"NEO", in("screen.png"), "screen.neo"},  // ppmtoneo, 32128 bytes
        {"PDF", in("screen.png"), "screen.pdf"}, {"PNG", in("screen.png"), "screen.png"},
        {"VOC", in("tone.wav"), "tone.voc"},     {"SNA", in("screen.png"), "screen.sna"},  // 49179 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const ProgramRun r = batch({"--to", c.to, "--out", full.string(), c.source});
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("the disk is full"), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(fs::exists(full / c.target));
        EXPECT_TRUE(temporaries(full).empty());
    }
}

// Ghostscript runs under the step's time limit: a program that loops for ever is killed
// with everything it started, and the next file converts.
TEST_F(Robustness, LoopingPostScriptEndsWithinTheLimitAndTheBatchGoesOn) {
    std::ofstream(in("loop.ps")) << "%!PS\n{ } loop\n";
    make({"-size", "30x20", "xc:blue", in("other.png")});
    fs::create_directories(root / "out");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun r = batch({"--to", "BMP", "--out", (root / "out").string(), in("loop.ps"), in("other.png")},
                               {"TRAMORINE_STEP_SECONDS=3"});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_FALSE(r.timedOut);
    EXPECT_LT(seconds.count(), 40);
    EXPECT_NE(r.err.find("loop.ps"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("did not finish in time"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(root / "out" / "loop.bmp"));
    EXPECT_EQ(tram::test::identify((root / "out" / "other.bmp").string(), "%w %h"), "30 20");
    EXPECT_NE(run_program({"pgrep", "-f", in("loop.ps")}).status, 0) << "a Ghostscript is still running";
}

// PCL goes to an interpreter of ours too, not to the library's delegate: under the step's
// time limit, killed with what it started, and its pages read back. The pcl6 here is a
// stand-in (GhostPCL is rarely installed) that loops on one file and draws a page for others.
TEST_F(Robustness, PclInterpreterRunsUnderTheTimeLimit) {
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "pcl6")
        << "#!/bin/sh\n"
           "for a; do case $a in -sOutputFile=*) out=${a#-sOutputFile=};; -*) ;; *) file=$a;; esac; done\n"
           "if grep -q loop \"$file\"; then exec sleep 600; fi\n"
           "exec convert -size 20x10 xc:green \"$(printf \"$out\" 1)\"\n";
    fs::permissions(bin / "pcl6", fs::perms::owner_all);
    std::ofstream(in("loop.pcl")) << "\033E loop \033E";
    std::ofstream(in("page.pcl")) << "\033E page \033E";
    const fs::path out = root / "out";
    fs::create_directories(out);
    const std::string path = "PATH=" + bin.string() + ":" + std::getenv("PATH");
    const ProgramRun r = batch({"--to", "BMP", "--out", out.string(), in("loop.pcl"), in("page.pcl")},
                               {path, "TRAMORINE_STEP_SECONDS=2"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_NE(r.err.find("loop.pcl -> " + (out / "loop.bmp").string() +
                         ": not written: pcl6 (GhostPCL) did not finish in time"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_FALSE(fs::exists(out / "loop.bmp"));
    EXPECT_EQ(tram::test::identify((out / "page.bmp").string(), "%w %h"), "20 10") << r.out << r.err;
    EXPECT_NE(run_program({"pgrep", "-f", "^sleep 600$"}).status, 0) << "the interpreter's child still runs";
}

// The pid of the Ghostscript child rasterising path, once one runs; 0 when none does.
pid_t ghostscript_of(const std::string& path) {
    const ProgramRun r = run_program({"pgrep", "-f", "^gs .*" + path});
    return r.status == 0 ? static_cast<pid_t>(std::atol(r.out.c_str())) : 0;
}

pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos ? 0 : static_cast<pid_t>(std::atol(text.c_str() + close + 4));
}

// kill -9 of the batch, or of the worker converting the file: the Ghostscript child that
// rasterises a PostScript file looping for ever dies with it, and the next batch into the
// folder leaves nothing of the killed one.
TEST_F(Robustness, KilledBatchOrWorkerTakesItsGhostscriptAlong) {
    const fs::path out = root / "out";
    fs::create_directories(out);
    for (const std::string killed : {"batch", "worker"}) {
        SCOPED_TRACE(killed);
        const std::string ps = in("loop-" + killed + ".ps");
        std::ofstream(ps) << "%!PS\n{ } loop\n";
        const pid_t pid = start_batch({"--to", "PNG", "--out", out.string(), ps}, "120");
        ASSERT_GT(pid, 0);
        pid_t gs = 0;
        for (int i = 0; i < 400 && gs == 0; ++i) {
            gs = ghostscript_of(ps);
            if (gs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (gs == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "Ghostscript never started";
        }
        const pid_t worker = parent_of(gs);
        ASSERT_NE(worker, pid) << "the file was converted in the batch's own process";
        ::kill(killed == "batch" ? pid : worker, SIGKILL);
        if (killed == "worker") {
            int status = 0;
            ::waitpid(pid, &status, 0);  // the batch reports the file and ends
            EXPECT_TRUE(WIFEXITED(status));
        }
        for (int i = 0; i < 200 && ghostscript_of(ps) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ghostscript_of(ps), 0) << "a Ghostscript outlived its " << killed;
        if (killed == "batch") ::waitpid(pid, nullptr, 0);
    }
    make({"-size", "8x8", "xc:red", in("small.jpg")});
    const ProgramRun r = batch({"--to", "PNG", "--out", out.string(), in("small.jpg")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(temporaries(out).empty());
    EXPECT_EQ(tram::test::identify((out / "small.png").string(), "%w %h"), "8 8");
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_FALSE(tram::is_leftover_name(e.path().filename().string(), "tramorine-", 6, false)) << e.path();
}

// Names the imaging library would read as a frame number, a frame list, a coder or an
// option are files like any other, in a target folder whose own name has a "%d".
TEST_F(Robustness, NamesMeanExactlyTheirFiles) {
    // Made under plain names: the tool that makes them would read the names too.
    const std::pair<const char*, const char*> sources[] = {
        {"pct%d.jpg", "11x7"},      {"a[0].jpg", "12x7"},  {"svg:evil.jpg", "13x7"},
        {"text:plain.jpg", "14x7"}, {"-dash.jpg", "15x7"},
    };
    for (const auto& [name, size] : sources) {
        make({"-size", size, "xc:red", in("plain.jpg")});
        fs::rename(in("plain.jpg"), in(name));
    }
    // What the names would point at if they were read as instructions.
    std::ofstream(in("evil.jpg")) << "<svg xmlns='http://www.w3.org/2000/svg' width='99' height='99'/>";
    make({"-size", "9x9", "xc:green", in("pct0.jpg")});
    const fs::path out = root / "out%d";
    fs::create_directories(out);
    fs::create_directories(root / "out0");
    // Relative names, read from the sources' folder.
    const ProgramRun r = run_program({"env", "-C", (root / "in").string(), kBatch, "--to", "PNG", "--out", out.string(),
                                      "--", "pct%d.jpg", "a[0].jpg", "svg:evil.jpg", "text:plain.jpg", "-dash.jpg"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::pair<const char*, const char*> written[] = {
        {"pct%d.png", "PNG 11 7"},      {"a[0].png", "PNG 12 7"},  {"svg:evil.png", "PNG 13 7"},
        {"text:plain.png", "PNG 14 7"}, {"-dash.png", "PNG 15 7"},
    };
    for (const auto& [name, what] : written) {
        // Read under a plain name: identify takes names as instructions as well.
        std::error_code ec;
        fs::copy_file(out / name, root / "check.png", fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << name << "\n" << r.out;
        EXPECT_EQ(tram::test::identify((root / "check.png").string(), "%m %w %h"), what) << name;
    }
    EXPECT_TRUE(fs::is_empty(root / "out0"));
    EXPECT_TRUE(temporaries(out).empty());
}

// What dead batches left (nobody holds their lock) goes when a batch writes into the folder
// again; what a living one holds stays.
TEST_F(Robustness, LeftoversOfDeadBatchesAreRemovedThoseOfLivingOnesKept) {
    make({"-size", "8x8", "xc:red", in("a.jpg")});
    const fs::path out = root / "out";
    fs::create_directories(out);
    std::ofstream(out / ".tramorine-Dead01.tif") << "partial";
    fs::create_directories(out / ".tramorine-Dead02");
    std::ofstream(out / ".tramorine-Dead02" / "title.pdf") << "partial";
    std::ofstream(out / ".tramorine-Alive1.png") << "being written";
    const int alive = ::open((out / ".tramorine-Alive1.png").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(alive, LOCK_EX), 0);
    const fs::path tmp = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    fs::create_directories(tmp / "tramorine-Dead03");
    std::ofstream(tmp / "tramorine-Dead03" / "magick-cache") << "pixels";
    std::ofstream(out / "keep.tif") << "a file of the user's";

    const ProgramRun r = batch({"--to", "PNG", "--out", out.string(), in("a.jpg")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(out / ".tramorine-Dead01.tif"));
    EXPECT_FALSE(fs::exists(out / ".tramorine-Dead02"));
    EXPECT_FALSE(fs::exists(tmp / "tramorine-Dead03"));
    EXPECT_TRUE(fs::exists(out / ".tramorine-Alive1.png"));
    EXPECT_TRUE(fs::exists(out / "keep.tif"));
    EXPECT_TRUE(fs::exists(out / "a.png"));
    ::close(alive);
}

// kill -9 in the middle of a write, then a new batch into the same folder.
TEST_F(Robustness, KilledBatchLeavesNothingAfterTheNextOne) {
    make({"-size", "3000x3000", "plasma:", in("big.png")});
    make({"-size", "8x8", "xc:red", in("small.jpg")});
    const fs::path out = root / "out";
    fs::create_directories(out);
    const pid_t pid = start_batch({"--to", "TIF", "--out", out.string(), in("big.png")});
    ASSERT_GT(pid, 0);
    bool caught = false;
    for (int i = 0; i < 3000 && !caught; ++i) {
        caught = !temporaries(out).empty();
        if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!caught || temporaries(out).empty()) GTEST_SKIP() << "the batch finished before it could be killed";

    const ProgramRun r = batch({"--to", "PNG", "--out", out.string(), in("small.jpg")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(temporaries(out).empty());
    EXPECT_TRUE(fs::exists(out / "small.png"));
}

}  // namespace

namespace {

// A file of a format we read that does not decode says so; a picture decoded as far as its
// file goes is written and says it was.
TEST_F(Robustness, DamagedAndTruncatedFilesSayWhatHappened) {
    make({"-size", "64x48", "plasma:", in("whole.bmp")});
    fs::create_directories(root / "made");
    ASSERT_EQ(batch({"--to", "PMS", "--out", (root / "made").string(), in("whole.bmp")}).status, 0);
    const std::string pms = tram::test::read_file((root / "made" / "whole.pms").string());
    ASSERT_GT(pms.size(), 100u);
    std::ofstream(in("cut.pms"), std::ios::binary) << pms.substr(0, pms.size() / 3);
    make({"-size", "200x150", "plasma:", "-quality", "90", in("photo.jpg")});
    const std::string jpeg = tram::test::read_file(in("photo.jpg"));
    std::ofstream(in("short.jpg"), std::ios::binary) << jpeg.substr(0, jpeg.size() / 2);

    const fs::path out = root / "out";
    fs::create_directories(out);
    const ProgramRun r = batch({"--to", "PNG", "--out", out.string(), in("cut.pms"), in("short.jpg")});
    EXPECT_NE(
        r.err.find("cut.pms -> " + (out / "cut.png").string() + ": not written: the file is damaged or truncated"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out / "cut.png"));
    EXPECT_NE(r.out.find("short.jpg -> " + (out / "short.png").string() + ": written with warnings: "),
              std::string::npos)
        << r.out;
    // Each is said once; a warning alone is no failure of the run.
    EXPECT_EQ(r.err.find(in("cut.pms")), r.err.rfind(in("cut.pms"))) << r.err;
    EXPECT_EQ(r.out.find(in("short.jpg")), r.out.rfind(in("short.jpg"))) << r.out;
    EXPECT_EQ(r.err.find(in("short.jpg")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 files: 1 written (1 with warnings), 0 skipped, 1 not written"), std::string::npos) << r.err;
    const ProgramRun alone = batch({"--to", "PNG", "--out", out.string(), "--on-exists", "overwrite", in("short.jpg")});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(tram::test::identify((out / "short.png").string(), "%m %w %h"), "PNG 200 150");
}

// A sound cut after its header was written (a download that broke off) is written as far as
// it goes and says so, through SoX and through the MP3 encoder alike; the whole one says nothing.
TEST_F(Robustness, CutSoundsAreWrittenWithWarnings) {
    ASSERT_EQ(
        run_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", in("whole.wav"), "synth", "2", "sine", "440"})
            .status,
        0);
    const std::string wav = tram::test::read_file(in("whole.wav"));
    std::ofstream(in("cut.wav"), std::ios::binary) << wav.substr(0, 44 + 4 * 44100);  // 1 of 2 seconds
    for (const char* kind : {"MP3", "AIFF"}) {
        const fs::path out = root / (std::string("sound-") + kind);
        fs::create_directories(out);
        const ProgramRun r = batch({"--to", kind, "--out", out.string(), in("cut.wav"), in("whole.wav")});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string ext = kind == std::string("MP3") ? "mp3" : "aiff";
        EXPECT_NE(r.out.find("cut.wav -> " + (out / ("cut." + ext)).string() +
                             ": written with warnings: the sound data ends early (1.00 of 2.00 seconds)"),
                  std::string::npos)
            << kind << "\n"
            << r.out;
        EXPECT_NE(r.out.find("whole.wav -> " + (out / ("whole." + ext)).string() + ": ok\n"), std::string::npos)
            << kind << "\n"
            << r.out;
        const ProgramRun length = run_program({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                               "csv=p=0", (out / ("cut." + ext)).string()});
        EXPECT_NEAR(std::atof(length.out.c_str()), 1.0, 0.1) << kind;
    }
}

// A JPEG cut inside its picture data is written as far as it goes and says so; cut inside
// its tables the library hands back a picture of no pixels, which is a damaged file (never
// "out of memory"). Through a work BMP (the Spectrum snapshot) the line is the same and
// names the user's file, never the work file.
TEST_F(Robustness, CutJpegsAreWrittenWithWarningsOrDamaged) {
    make({"-seed", "1", "-size", "64x48", "plasma:", "-quality", "90", in("whole.jpg")});
    const std::string jpeg = tram::test::read_file(in("whole.jpg"));
    struct Cut {
        const char* name;
        std::size_t divisor;
        bool written;
    };
    const Cut cuts[] = {{"half", 2, true}, {"third", 3, true}, {"tenth", 10, false}};
    std::vector<std::string> sources;
    for (const Cut& cut : cuts) {
        sources.push_back(in(std::string(cut.name) + ".jpg"));
        std::ofstream(sources.back(), std::ios::binary) << jpeg.substr(0, jpeg.size() / cut.divisor);
    }
    for (const std::string kind : {"PNG", "SNA"}) {
        const fs::path out = root / ("out-" + kind);
        fs::create_directories(out);
        std::vector<std::string> args = {"--to", kind, "--out", out.string(), "--yes"};
        args.insert(args.end(), sources.begin(), sources.end());
        const ProgramRun r = batch(args);
        EXPECT_EQ((r.out + r.err).find("out of memory"), std::string::npos) << r.out << r.err;
        EXPECT_EQ((r.out + r.err).find("fl1"), std::string::npos) << r.out << r.err;
        const std::string ext = kind == "PNG" ? ".png" : ".sna";
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(kind + " " + cut.name);
            const fs::path target = out / (std::string(cut.name) + ext);
            const std::string source = in(std::string(cut.name) + ".jpg");
            // Written files on standard output, the others on standard error.
            const std::string& stream = cut.written ? r.out : r.err;
            const std::string line = source + " -> " + target.string() + ": ";
            const std::size_t at = stream.find(line);
            ASSERT_NE(at, std::string::npos) << stream;
            const std::string said = stream.substr(at + line.size(), stream.find('\n', at) - at - line.size());
            if (!cut.written) {
                EXPECT_EQ(said.rfind("not written: the file is damaged or truncated (", 0), 0u) << said;
                EXPECT_FALSE(fs::exists(target));
                continue;
            }
            EXPECT_EQ(said, "written with warnings: Premature end of JPEG file");
            if (kind == "PNG") {
                EXPECT_EQ(tram::test::identify(target.string(), "%m %w %h"), "PNG 64 48");
                continue;
            }
            // The snapshot read back holds the Spectrum screen.
            const fs::path back = root / ("back-" + std::string(cut.name));
            fs::create_directories(back);
            ASSERT_EQ(batch({"--to", "PNG", "--out", back.string(), target.string()}).status, 0);
            EXPECT_EQ(tram::test::identify((back / (std::string(cut.name) + ".png")).string(), "%m %w %h"),
                      "PNG 256 192");
        }
    }
}

// Every format Tramorine reads by its own decoders, netpbm or the bitmap library, written
// whole by Tramorine and then cut to an eighth (inside the picture of every one): the whole
// file converts, the cut one is damaged or truncated (never "cannot read", as if the
// format were unknown) and leaves no target.
TEST_F(Robustness, CutFilesOfEachDecoderAreDamagedOrTruncated) {
    make({"-size", "64x48", "plasma:", in("whole.bmp")});
    const fs::path made = root / "made", out = root / "out";
    fs::create_directories(made);
    fs::create_directories(out);
    const std::vector<std::string> kinds = {"SP",  "SIT", "SNA", "Z80", "PMS", "IFF", "BGA",
                                            "IMG", "MAC", "PI1", "SPU", "PIC", "SCR", "RLA"};
    for (const std::string& kind : kinds) {
        const ProgramRun w = batch({"--to", kind, "--out", made.string(), in("whole.bmp")});
        ASSERT_EQ(w.status, 0) << kind << w.out << w.err;
    }
    for (const auto& entry : fs::directory_iterator(made)) {
        const std::string ext = entry.path().extension().string();
        SCOPED_TRACE(ext);
        const std::string bytes = tram::test::read_file(entry.path().string());
        const std::string whole = in("whole_" + ext.substr(1) + ext), cut = in("cut_" + ext.substr(1) + ext);
        std::ofstream(whole, std::ios::binary) << bytes;
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 8);
        const fs::path wholePng = out / ("whole_" + ext.substr(1) + ".png");
        const fs::path cutPng = out / ("cut_" + ext.substr(1) + ".png");
        const ProgramRun r = batch({"--to", "PNG", "--out", out.string(), "--no", whole, cut});
        EXPECT_NE(tram::test::identify(wholePng.string(), "%m"), "") << r.out << r.err;
        EXPECT_NE(r.err.find(cut + " -> " + cutPng.string() + ": not written: the file is damaged or truncated ("),
                  std::string::npos)
            << r.err;
        EXPECT_EQ((r.out + r.err).find("cannot read"), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(fs::exists(cutPng));
    }
}

}  // namespace

namespace {

// A file whose conversion hangs in a child that no limit of its own reaches in time (a
// pnmtorle that sleeps the first time it runs) is stopped once its worker has said nothing
// for longer than the step limit and a margin; the next file converts in a fresh worker.
TEST_F(Robustness, AConversionThatHangsIsStoppedAndTheBatchGoesOn) {
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    std::string real;
    const std::string path = std::getenv("PATH");
    for (size_t at = 0; real.empty() && at <= path.size();) {
        const size_t end = std::min(path.find(':', at), path.size());
        const fs::path candidate = fs::path(path.substr(at, end - at)) / "pnmtorle";
        if (::access(candidate.c_str(), X_OK) == 0) real = candidate.string();
        at = end + 1;
    }
    ASSERT_FALSE(real.empty());
    std::ofstream(bin / "pnmtorle")
        << "#!/bin/sh\nif [ ! -e \"$HANG_MARK\" ]; then : > \"$HANG_MARK\"; exec sleep 60; fi\n"
        << "exec " << real << " \"$@\"\n";
    fs::permissions(bin / "pnmtorle", fs::perms::owner_all);
    make({"-size", "30x20", "xc:blue", in("first.png")});
    make({"-size", "31x20", "xc:red", in("second.png")});
    const fs::path out = root / "out";
    fs::create_directories(out);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun r = batch({"--jobs", "1", "--to", "RLE", "--out", out.string(), in("first.png"), in("second.png")},
                               {"TRAMORINE_STEP_SECONDS=1", "HANG_MARK=" + (root / "mark").string(),
                                "PATH=" + bin.string() + ":" + std::getenv("PATH")});
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_LT(seconds, 30.0);
    EXPECT_NE(r.err.find("first.png -> " + (out / "first.rle").string() +
                         ": not written: the conversion reported nothing for 3 seconds and was stopped"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out / "first.rle"));
    EXPECT_TRUE(temporaries(out).empty());
    EXPECT_EQ(tram::test::identify((out / "second.rle").string(), "%w %h"), "31 20");
}

}  // namespace
