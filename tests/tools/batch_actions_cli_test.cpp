// tramorine-batch's naming patterns, size target, overwrite by date, presets and watched
// folder, end to end on files made here; results read back with identify.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class BatchActions : public tram::test::TempFolder {
protected:
    BatchActions() : TempFolder("actions") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
        // Presets go to a hive of this test's own.
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name = "") const {
        return name.empty() ? (root / "out").string() : (root / "out" / name).string();
    }
    // A detailed picture, so that JPEG sizes depend on the quality.
    std::string photo(const std::string& name, const std::string& size = "800x600", int seed = 1) {
        ProgramRun r =
            run_program({"convert", "-size", size, "-seed", std::to_string(seed), "plasma:fractal", in(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        return in(name);
    }
    ProgramRun batch(std::vector<std::string> args) {
        args.insert(args.begin(), kBatch);
        return run_program(args);
    }
    static std::string identify(const std::string& path, const std::string& format) {
        return tram::test::identify(path, format);
    }
};

TEST_F(BatchActions, NamePatternMakesSubfoldersAndTheDryRunShowsTheSameNames) {
    photo("b.png");
    photo("a.png", "320x200");
    const std::vector<std::string> args = {"--to", "JPG", "--name",    "{w}x{h}/{n:3}-{name}",
                                           "-o",   out(), in("b.png"), in("a.png")};
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    ProgramRun plan = batch(dry);
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(plan.out.find(in("b.png") + " -> " + out("800x600/001-b.jpg") + ": would write"), std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find(in("a.png") + " -> " + out("320x200/002-a.jpg") + ": would write"), std::string::npos)
        << plan.out;
    EXPECT_FALSE(fs::exists(out()));
    ProgramRun r = batch(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(identify(out("800x600/001-b.jpg"), "%m %w %h"), "JPEG 800 600");
    EXPECT_EQ(identify(out("320x200/002-a.jpg"), "%m %w %h"), "JPEG 320 200");
    // Names never leave the target folder; the refusal comes before anything is written.
    for (const char* bad : {"../{name}", "/tmp/{name}", "{nope}"}) {
        ProgramRun refused = batch({"--to", "JPG", "--name", bad, "-o", out("x"), in("a.png")});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_FALSE(fs::exists(out("x"))) << bad;
    }
}

TEST_F(BatchActions, SizeTargetKeepsTheHighestQualityThatFits) {
    photo("p.png", "1200x900");
    ProgramRun whole = batch({"--to", "JPG", "--set", "JPEG/quality=90", "-o", out("whole"), in("p.png")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto natural = static_cast<long long>(fs::file_size(out("whole/p.jpg")));
    // A target above the file at the quality asked keeps that quality.
    ProgramRun roomy = batch({"--to", "JPG", "--set", "JPEG/quality=90", "--max-size", std::to_string(natural + 1000),
                              "-o", out("roomy"), in("p.png")});
    ASSERT_EQ(roomy.status, 0) << roomy.err;
    EXPECT_NE(roomy.out.find("(quality 90,"), std::string::npos) << roomy.out;
    EXPECT_EQ(fs::file_size(out("roomy/p.jpg")), fs::file_size(out("whole/p.jpg")));

    const long long limit = natural / 3 / 1000 * 1000;
    const std::string report = (root / "r.json").string();
    ProgramRun tight = batch({"--to", "JPG", "--set", "JPEG/quality=90", "--max-size",
                              std::to_string(limit / 1000) + "K", "-o", out("tight"), "--report", report, in("p.png")});
    ASSERT_EQ(tight.status, 0) << tight.err;
    const std::string jpg = out("tight/p.jpg");
    EXPECT_LE(static_cast<long long>(fs::file_size(jpg)), limit);
    EXPECT_EQ(identify(jpg, "%m %w %h"), "JPEG 1200 900");
    // The quality chosen is in the line and the report, and is what the file holds.
    const int quality = std::atoi(identify(jpg, "%Q").c_str());
    EXPECT_LT(quality, 90);
    EXPECT_NE(tight.out.find("(quality " + std::to_string(quality) + ","), std::string::npos) << tight.out;
    ProgramRun jq =
        run_program({"jq", "-r", ".sources[0].sizeTarget | \"\\(.quality) \\(.fits) \\(.maxBytes)\"", report});
    EXPECT_EQ(jq.out, std::to_string(quality) + " true " + std::to_string(limit) + "\n");

    // Beyond what the lowest quality reaches, the picture is made smaller.
    ProgramRun tiny = batch({"--to", "JPG", "--max-size", "12K", "-o", out("tiny"), in("p.png")});
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_LE(fs::file_size(out("tiny/p.jpg")), 12000u);
    EXPECT_NE(tiny.out.find("% of its size"), std::string::npos) << tiny.out;
    EXPECT_EQ(batch({"--to", "JPG", "--max-size", "lots", "-o", out(), in("p.png")}).status, 2);
}

// Today's lossy formats take the size target through their own quality, as JPEG does; the
// file is read back by the format's own tool.
TEST_F(BatchActions, SizeTargetForTheModernLossyFormats) {
    photo("p.png", "1200x900");
    struct Case {
        const char* to;
        const char* ext;
        std::vector<std::string> reader;
    };
    const Case cases[] = {
        {"WEBP", "webp", {"webpinfo", "-quiet"}},
        {"AVIF", "avif", {"avifdec", "--info"}},
        {"JXL", "jxl", {"jxlinfo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun whole = batch({"--to", c.to, "-o", out(std::string("whole-") + c.ext), in("p.png")});
        ASSERT_EQ(whole.status, 0) << whole.err;
        const std::string natural = out(std::string("whole-") + c.ext + "/p." + c.ext);
        const long long limit = static_cast<long long>(fs::file_size(natural)) / 2 / 1000 * 1000;
        const std::string report = (root / (std::string(c.ext) + ".json")).string();
        const std::string folder = out(std::string("tight-") + c.ext);
        ProgramRun tight = batch({"--to", c.to, "--max-size", std::to_string(limit / 1000) + "K", "-o", folder,
                                  "--report", report, in("p.png")});
        ASSERT_EQ(tight.status, 0) << tight.err;
        const std::string file = folder + "/p." + c.ext;
        EXPECT_LE(static_cast<long long>(fs::file_size(file)), limit);
        std::vector<std::string> reader = c.reader;
        reader.push_back(file);
        EXPECT_EQ(run_program(reader).status, 0) << file;
        ProgramRun jq = run_program({"jq", "-r", ".sources[0].sizeTarget | \"\\(.fits) \\(.quality < 100)\"", report});
        EXPECT_EQ(jq.out, "true true\n") << jq.err;
    }
}

TEST_F(BatchActions, SkipIfTheTargetIsNewer) {
    photo("old.png");
    photo("new.png");
    fs::create_directories(out());
    for (const char* name : {"old.jpg", "new.jpg"}) std::ofstream(out(name)) << "kept";
    const auto now = fs::file_time_type::clock::now();
    // old.jpg is newer than its source, new.jpg older.
    fs::last_write_time(in("old.png"), now - std::chrono::hours(2));
    fs::last_write_time(out("old.jpg"), now - std::chrono::hours(1));
    fs::last_write_time(out("new.jpg"), now - std::chrono::hours(3));
    ProgramRun dry =
        batch({"--to", "JPG", "--on-exists", "newer", "-o", out(), "--dry-run", in("old.png"), in("new.png")});
    EXPECT_NE(dry.out.find("old.jpg: would skip: the target is newer than the source"), std::string::npos) << dry.out;
    ProgramRun r = batch({"--to", "JPG", "--if-exists", "newer", "-o", out(), in("old.png"), in("new.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("skipped (the target is newer than the source)"), std::string::npos) << r.out;
    EXPECT_EQ(tram::test::read_file(out("old.jpg")), "kept");
    EXPECT_EQ(identify(out("new.jpg"), "%m"), "JPEG");
}

TEST_F(BatchActions, PresetsSavedRunTogetherExportedAndImported) {
    photo("a.png", "300x200");
    photo("b.png", "200x300", 2);
    ProgramRun saved = batch({"--save-preset", "small", "--to", "JPG", "--set", "JPEG/quality=60", "--name",
                              "small/{name}", "-o", out("ignored")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The operations are the preset's actions, run again as given.
    ASSERT_EQ(batch({"--save-preset", "thumb", "--to", "PNG", "--resize", "30x30", "--name", "thumb-{name}"}).status,
              0);
    ASSERT_EQ(batch({"--preset", "thumb", "-o", out(), in("a.png")}).status, 0);
    EXPECT_EQ(identify(out("thumb-a.png"), "%m %w %h"), "PNG 30 20");
    ASSERT_EQ(batch({"--save-preset", "lossless", "--to", "PNG", "--name", "{name}-copy"}).status, 0);
    ProgramRun list = batch({"--list-presets"});
    EXPECT_NE(list.out.find("small\n  target=JPG\n  set=JPEG/quality=60\n  name=small/{name}\n"), std::string::npos)
        << list.out;
    EXPECT_EQ(list.out.find("ignored"), std::string::npos) << "the target folder is the run's, not the preset's";

    // Each preset writes every source once.
    const std::string report = (root / "r.json").string();
    ProgramRun r =
        batch({"--preset", "small", "--preset", "lossless", "-o", out(), "--report", report, in("a.png"), in("b.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"small/a.jpg", "small/b.jpg"}) EXPECT_EQ(identify(out(name), "%m %Q"), "JPEG 60") << name;
    EXPECT_EQ(identify(out("a-copy.png"), "%m %w %h"), "PNG 300 200");
    EXPECT_EQ(identify(out("b-copy.png"), "%m %w %h"), "PNG 200 300");
    ProgramRun jq = run_program({"jq", "-r", ".sources[] | \"\\(.preset) \\(.status)\"", report});
    EXPECT_EQ(jq.out, "small written\nsmall written\nlossless written\nlossless written\n");
    // The command line's own switches come after the preset's.
    ASSERT_EQ(batch({"--preset", "small", "--set", "JPEG/quality=40", "-o", out("over"), in("a.png")}).status, 0);
    EXPECT_EQ(identify(out("over/small/a.jpg"), "%Q"), "40");

    // Two presets naming the same targets: the second never replaces what the first wrote.
    ASSERT_EQ(batch({"--save-preset", "low", "--to", "JPG", "--set", "JPEG/quality=30"}).status, 0);
    ASSERT_EQ(batch({"--preset", "small", "--preset", "low", "--name", "{name}", "--set", "Tramorine/askIfExists=0",
                     "-o", out("both"), in("a.png")})
                  .status,
              0);
    EXPECT_EQ(identify(out("both/a.jpg"), "%Q"), "60");
    EXPECT_EQ(identify(out("both/a (2).jpg"), "%Q"), "30");
    ASSERT_EQ(batch({"--save-preset", "low", "--to", "JPG"}).status, 0);
    list = batch({"--list-presets"});

    const std::string file = (root / "presets.txt").string();
    ASSERT_EQ(batch({"--export-presets", file}).status, 0);
    ::setenv("XDG_CONFIG_HOME", (root / "other-config").c_str(), 1);
    EXPECT_EQ(batch({"--preset", "small", "-o", out(), in("a.png")}).status, 2);
    ASSERT_EQ(batch({"--import-presets", file}).status, 0);
    EXPECT_EQ(batch({"--list-presets"}).out, list.out);
    std::ofstream(root / "bad.txt") << "[x]\nname=../up\n";
    EXPECT_EQ(batch({"--import-presets", (root / "bad.txt").string()}).status, 2);
}

TEST_F(BatchActions, WatchedFolderConvertsEachFileOnceUntilInterrupted) {
    fs::create_directories(root / "drop");
    const std::string report = (root / "w.json").string();
    const std::string drop = (root / "drop").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(kBatch.c_str(), kBatch.c_str(), "--watch", drop.c_str(), "--to", "GIF", "-o", drop.c_str(), "--report",
                report.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    photo("a.png", "60x40");
    photo("b.png", "50x30", 2);
    fs::copy_file(in("a.png"), drop + "/a.png");
    // A file still being written (its size changing) is not taken until it settles.
    {
        std::ofstream partial(drop + "/b.png", std::ios::binary);
        const std::string bytes = tram::test::read_file(in("b.png"));
        for (size_t at = 0; at < bytes.size(); at += bytes.size() / 4 + 1) {
            partial.write(bytes.data() + at,
                          static_cast<std::streamsize>(std::min(bytes.size() - at, bytes.size() / 4 + 1)));
            partial.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!fs::exists(drop + "/a.gif") || !fs::exists(drop + "/b.gif")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the targets are never taken as sources
    // The report file grows while the watch runs.
    ProgramRun growing = run_program({"jq", "-r", ".sources | length", report});
    EXPECT_EQ(growing.out, "2\n");
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(identify(drop + "/a.gif", "%m %w %h"), "GIF 60 40");
    EXPECT_EQ(identify(drop + "/b.gif", "%m %w %h"), "GIF 50 30");
    ProgramRun jq = run_program({"jq", "-r", ".sources[] | \"\\(.source) \\(.status)\"", report});
    EXPECT_EQ(jq.out, drop + "/a.png written\n" + drop + "/b.png written\n");
}

}  // namespace
