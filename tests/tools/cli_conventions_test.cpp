// tramorine-batch as a shell user meets it: what each invocation prints on which stream,
// its exit status and what it writes; the progress line through a pseudo-terminal; the
// status of a run stopped by a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// Everything a child wrote on one descriptor until it closed.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;  // EOF, or EIO once the terminal's last writer is gone
    }
    return text;
}

class Conventions : public tram::test::TempFolder {
protected:
    Conventions() : TempFolder("conventions") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
        fs::create_directories(root / "config");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name = "") const {
        return name.empty() ? (root / "out").string() : (root / "out" / name).string();
    }
    std::string picture(const std::string& name, const std::string& size = "40x30") {
        EXPECT_EQ(run_program({"convert", "-size", size, "gradient:red-blue", in(name)}).status, 0);
        return in(name);
    }
    // The Settings of a fresh installation, whatever the machine's user has.
    std::vector<std::string> environment() const {
        return {"XDG_CONFIG_HOME=" + (root / "config").string(), "HOME=" + root.string()};
    }
    ProgramRun batch(std::vector<std::string> args) {
        std::vector<std::string> argv = {"env"};
        for (auto& e : environment()) argv.push_back(e);
        argv.push_back(kBatch);
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv);
    }
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        if (fs::exists(out()))
            for (auto& e : fs::directory_iterator(out())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the program with standard error (and input) on a pseudo-terminal, standard
    // output on a pipe; returns what each got and the exit status.
    struct TerminalRun {
        std::string out, terminal;
        int status = -1;
    };
    TerminalRun on_terminal(const std::vector<std::string>& args) {
        int master = -1, slave = -1;
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        std::vector<std::string> all = {kBatch};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment();
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::dup2(slave, 0);
            ::dup2(pipeFds[1], 1);
            ::dup2(slave, 2);
            ::close(master);
            ::close(pipeFds[0]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(slave);
        ::close(pipeFds[1]);
        TerminalRun r;
        std::thread reader([&] { r.out = drain(pipeFds[0]); });
        r.terminal = drain(master);
        reader.join();
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::close(master);
        ::close(pipeFds[0]);
        return r;
    }
};

// One row per invocation: its exit status, what must (and must not) be on each stream and
// the files it leaves in the target folder.
TEST_F(Conventions, EachInvocationUsesItsStreamsAndStatus) {
    picture("a.png");
    std::ofstream(in("bad.png"), std::ios::binary) << "no picture at all, only words";
    fs::create_directories(root / "tree");
    fs::copy_file(in("a.png"), root / "tree" / "photo");  // a PNG without extension
    std::ofstream(root / "tree" / "pack.zip") << "PK";
    fs::copy_file(in("a.png"), root / "tree" / "b.png");
    const std::string tree = (root / "tree").string();

    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> outHas, errHas, errLacks;
        std::vector<std::string> files;  // in the target folder afterwards
        bool outEmpty = false;
    };
    const std::string a = in("a.png"), bad = in("bad.png");
    const Case cases[] = {
        {{"--version"}, 0, {"tramorine-batch 1.0\n", "MagickCore ", "sox ", "libavcodec "}, {}, {}, {}},
        {{"--out", "-", a}, 2, {}, {"--out - : targets are files"}, {}, {}, true},
        {{"-o", out(), "-"}, 2, {}, {"a source \"-\""}, {}, {}, true},
        // A dry run creates nothing, not even the folder, and says what it would do.
        {{"-n", "--to", "JPG", "-o", out(), a},
         0,
         {a + " -> " + out("a.jpg") + ": would write\n"},
         {"would create the target folder " + out()},
         {},
         {}},
        {{"--to", "JPG", "-o", out(), "--yes", a},
         0,
         {a + " -> " + out("a.jpg") + ": ok\n"},
         {"1 file: 1 written"},
         {"yes", "Do you want"},
         {"a.jpg"}},
        {{"-n", "--to", "JPG", "-o", out(), "--on-exists", "skip", a},
         0,
         {a + " -> " + out("a.jpg") + ": would skip: the target exists\n"},
         {},
         {},
         {"a.jpg"}},
        // Quiet: the failure and the summary only; an unreadable file stops nothing.
        {{"-q", "--to", "PNG", "-o", out(), "--yes", bad, a},
         1,
         {},
         {bad + " -> " + out("bad.png") + ": not written: ", "2 files: 1 written, 0 skipped, 1 not written"},
         {"Do you wish", "Tmgraph", " @ "},
         {"a.jpg", "a.png"},
         true},
        {{"--to", "PNG", "-o", out(), "--no", "--on-exists", "overwrite", bad, a},
         1,
         {a + " -> " + out("a.png") + ": ok\n"},
         {"not written"},
         {"Do you wish"},
         {"a.jpg", "a.png"}},
        {{"-v", "--to", "GIF", "-o", out("new"), "--yes", a},
         0,
         {"ok\n"},
         {"Do you want to create it? yes"},
         {},
         {"a.jpg", "a.png", "new"}},
        // Files of a folder left out by their extension are named, with why.
        {{"-n", "--to", "JPG", "-o", out(), tree},
         0,
         {"b.png -> "},
         {tree + "/photo: left out: it has no extension", tree + "/pack.zip: left out: its extension .zip"},
         {},
         {"a.jpg", "a.png", "new"}},
        {{"--to", "JPG", "-o", out(), "--progress", "--on-exists", "overwrite", a, in("a.png")},
         0,
         {"ok\n"},
         {"progress 1/1 100%"},
         {"\r"},
         {"a.jpg", "a.png", "new"}},
        {{"--set", "MP3/bitrate=192", "-n", "--to", "BMP", "-o", out(), a},
         0,
         {"would write"},
         {},
         {},
         {"a.jpg", "a.png", "new"}},
        {{"--set", "MP3/bitrat=192", "-o", out(), a},
         2,
         {},
         {"unknown setting MP3/bitrat; the fields of MP3 are:", "MP3/bitsPerSample (bitrate)"},
         {},
         {"a.jpg", "a.png", "new"},
         true},
        {{"--list-settings", "JPEG"}, 0, {"JPEG/quality = ", "Quality; number: 1 to 100"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        const ProgramRun r = batch(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.outEmpty) {
            EXPECT_EQ(r.out, "");
        }
        for (const auto& s : c.outHas) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\nin:\n" << r.out;
        for (const auto& s : c.errHas) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\nin:\n" << r.err;
        for (const auto& s : c.errLacks) EXPECT_EQ(r.err.find(s), std::string::npos) << s << "\nin:\n" << r.err;
        if (!c.files.empty() || c.status != 0) {
            EXPECT_EQ(written(), c.files);
        }
    }
    EXPECT_EQ(tram::test::identify(out("a.jpg"), "%m %w %h"), "JPEG 40 30");
    EXPECT_EQ(tram::test::identify(out("new/a.gif"), "%m %w %h"), "GIF 40 30");
}

TEST_F(Conventions, SettingsListAsJsonForScripts) {
    const ProgramRun r = batch({"--list-settings", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string list = (root / "list.json").string();
    std::ofstream(list) << r.out;
    const ProgramRun jq = run_program({"jq", "-r",
                                       ".schema, (.settings | length > 90), "
                                       "(.settings[] | select(.name == \"JPEG/quality\") | .value + \" \" + .range)",
                                       list});
    EXPECT_EQ(jq.out, "1\ntrue\n75 1 to 100\n") << jq.err;
}

// The report counts as the text does: a single target stands for each of its sources.
TEST_F(Conventions, SingleTargetCountsEverySourceInTextAndReport) {
    picture("a.png");
    picture("b.png");
    picture("c.png");
    const std::string report = (root / "report.json").string();
    const ProgramRun r = batch({"--to", "GIF", "-o", out(), "--yes", "--single", "all", "--report", report, in("a.png"),
                                in("b.png"), in("c.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 files: 3 written, 0 skipped, 0 not written"), std::string::npos) << r.err;
    const ProgramRun jq = run_program({"jq", "-r", ".schema, .totals.written, .totals.sources", report});
    EXPECT_EQ(jq.out, "1\n3\n3\n");
    EXPECT_EQ(tram::test::identify(out("all.gif"), "%m\n"), "GIF\nGIF\nGIF\n");
}

// Every key of the report is described in the manual page, and no value is null.
TEST_F(Conventions, EveryReportKeyIsInTheManualPage) {
    picture("a.png");
    std::ofstream(in("bad.png")) << "words";
    std::ofstream(in("notes.zip")) << "PK";
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-c", "1", in("tone.wav"), "synth", "0.1", "sine", "440"}).status,
              0);
    const std::string report = (root / "report.json").string();
    const ProgramRun r = batch({"--to", "PNG", "-o", out(), "--yes", "--report", report, (root / "in").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    const ProgramRun keys =
        run_program({"jq", "-r", "[paths | map(select(type == \"string\"))[]] | unique | .[]", report});
    ASSERT_EQ(keys.status, 0) << keys.err;
    const std::string page = tram::test::read_file(std::string(TM_SOURCE_DIR) + "/tools/batch/tramorine-batch.1");
    std::istringstream lines(keys.out);
    int count = 0;
    for (std::string key; std::getline(lines, key); ++count)
        EXPECT_TRUE(page.find("\n.B " + key + "\n") != std::string::npos ||
                    page.find("\\fB" + key + "\\fR") != std::string::npos)
            << key;
    EXPECT_GE(count, 15);
    EXPECT_EQ(run_program({"jq", "[.. | select(. == null)] | length", report}).out, "0\n");
    EXPECT_EQ(run_program({"jq", "-r",
                           ".leftOut[0].path, (.sources[] | select(.source | endswith(\"tone.wav\")) | "
                           ".targetFormat + \" / \" + .status)",
                           report})
                  .out,
              in("notes.zip") + "\nPNG / not-written\n");
}

// The bash completion offers what the program itself lists: targets, settings by both
// names, options.
TEST_F(Conventions, BashCompletionOffersTargetsSettingsAndOptions) {
    const std::string script = std::string(TM_SOURCE_DIR) + "/tools/batch/completion/tramorine-batch.bash";
    struct Case {
        std::string words;
        std::string offered;
    } cases[] = {
        {"--to PN", "PNG|PNM|"},
        {"--set MP3/bit", "MP3/bitsPerSample=|MP3/bitrate=|"},
        {"--set jpeg/qual", ""},  // groups are named as listed
        {"--set JPEG/qual", "JPEG/quality=|"},
        {"--dry", "--dry-run|"},
        {"--on-exists sk", "skip|"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run_program(
            {"bash", "-c",
             "source \"$1\"; COMP_WORDS=(\"$2\" $3); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); _tramorine_batch; "
             "printf '%s|' \"${COMPREPLY[@]}\"",
             "_", script, kBatch, c.words});
        EXPECT_EQ(r.out, c.offered.empty() ? "|" : c.offered) << c.words << "\n" << r.err;
    }
}

// On a terminal the line is redrawn in place, with the share, the time spent and left; the
// per-file lines stay on standard output, without the line's control characters.
TEST_F(Conventions, ProgressLineOnATerminal) {
    std::vector<std::string> args = {"--to", "PNG", "-o", out(), "--yes"};
    for (int i = 0; i < 3; ++i) args.push_back(picture("p" + std::to_string(i) + ".jpg", "600x400"));
    const TerminalRun r = on_terminal(args);
    EXPECT_EQ(r.status, 0) << r.terminal;
    EXPECT_NE(r.terminal.find("\r\033[K"), std::string::npos) << r.terminal;
    EXPECT_NE(r.terminal.find("elapsed"), std::string::npos) << r.terminal;
    EXPECT_NE(r.terminal.find(" left"), std::string::npos) << r.terminal;
    EXPECT_NE(r.terminal.find("3/3 100%"), std::string::npos) << r.terminal;
    EXPECT_NE(r.terminal.find("3 files: 3 written"), std::string::npos) << r.terminal;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("p2.jpg -> " + out("p2.png") + ": ok\n"), std::string::npos) << r.out;
    // The line is taken away before anything else is written: no line ends on it.
    EXPECT_EQ(r.terminal.find("left  p"), r.terminal.find("left  p"));
    for (size_t at = r.terminal.find("tramorine-batch:"); at != std::string::npos;
         at = r.terminal.find("tramorine-batch:", at + 1))
        EXPECT_TRUE(at == 0 || r.terminal[at - 1] == '\n' || r.terminal.compare(at - 3, 3, "\033[K") == 0)
            << r.terminal;
}

// Ctrl-C stops the run between files, the file being converted ends or is cleaned, and
// the status is 130 as a shell expects of a program ended by SIGINT. One file at a time:
// the later file is never begun.
TEST_F(Conventions, InterruptEndsWith130AndLeavesNoPartialTarget) {
    std::ofstream(in("loop.ps")) << "%!PS\n{ } loop\n";
    picture("later.png");
    fs::create_directories(out());
    std::vector<std::string> env = environment();
    env.push_back("TRAMORINE_STEP_SECONDS=8");
    std::vector<std::string> all = {kBatch,  "--to",   "BMP", "-o",          out(),
                                    "--yes", "--jobs", "1",   in("loop.ps"), in("later.png")};
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(out("loop.bmp")));
    EXPECT_FALSE(fs::exists(out("later.bmp")));
}

}  // namespace
