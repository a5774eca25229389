// tramorine-batch --report and --files-from end to end: the report read back with jq (an
// independent JSON parser), sources whose names hold spaces and new lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class BatchReport : public TempFolder {
protected:
    BatchReport() : TempFolder("report") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
    std::string picture(const std::string& name) {
        ProgramRun r = run_program({"convert", "-size", "12x10", "xc:red", in(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        return in(name);
    }
    // jq's raw output of filter over the file.
    std::string jq(const std::string& filter, const std::string& file) {
        ProgramRun r = run_program({"jq", "-j", filter, file});
        EXPECT_EQ(r.status, 0) << filter << ": " << r.err;
        return r.out;
    }
};

TEST_F(BatchReport, WrittenSkippedAndFailedFilesInSelectionOrder) {
    if (!have_program("jq")) GTEST_SKIP() << "jq is not installed";
    picture("b.png");
    picture("kept.png");
    write_file(in("damaged.png"), "not a picture");
    picture("wave.png");
    run_program({"sox", "-n", "-r", "8000", in("tone.wav"), "synth", "0.1", "sine", "440"});
    picture("kept-target.png");
    fs::copy_file(in("kept-target.png"), out("kept.png"));
    // Selection order: as given, with a sound between the pictures (converted in a batch
    // of its own, after the pictures).
    const std::string report = at("report.json");
    ProgramRun r = run_program({kBatch, "--to", "PNG", "--out", (root / "out").string(), "--on-exists", "skip",
                                "--report", report, in("b.png"), in("tone.wav"), in("kept.png"), in("damaged.png")});
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(jq("type", report), "object");  // jq exits non-zero on anything but valid JSON
    EXPECT_EQ(jq(".targetFormat", report), "PNG - Portable Network Graphic");
    EXPECT_EQ(jq(".targetFolder", report), (root / "out").string());
    EXPECT_EQ(jq("[.sources[].source | split(\"/\") | last] | join(\",\")", report),
              "b.png,tone.wav,kept.png,damaged.png");
    EXPECT_EQ(jq("[.sources[].status] | join(\",\")", report), "written,not-written,skipped,not-written");
    EXPECT_EQ(jq(".sources[0].targets | join(\",\")", report), out("b.png"));
    EXPECT_TRUE(fs::exists(out("b.png")));
    EXPECT_EQ(jq("[.sources[1,2,3].targets | length] | join(\",\")", report), "0,0,0");
    EXPECT_NE(jq(".sources[1].reason", report).find("is not a target for WAV files"), std::string::npos);
    // The library's words, without its name, the path or where in its source it spoke.
    const std::string damaged = jq(".sources[3].reason", report);
    EXPECT_NE(damaged.find("damaged or truncated"), std::string::npos) << damaged;
    EXPECT_EQ(damaged.find("Tmgraph"), std::string::npos) << damaged;
    EXPECT_EQ(damaged.find(" @ "), std::string::npos) << damaged;
    EXPECT_EQ(jq("[.sources[].seconds | type == \"number\" and . >= 0] | all", report), "true");
    EXPECT_EQ(jq(".sources[0].seconds > 0", report), "true");  // a conversion takes time
    EXPECT_EQ(jq(".totals.elapsed >= .sources[0].seconds", report), "true");
    EXPECT_EQ(jq(".totals | [.sources, .written, .writtenWithWarnings, .skipped, .notWritten] | join(\",\")", report),
              "4,1,0,1,2");
    EXPECT_EQ(jq(".exitStatus", report), "1");
}

// A tagged WAV to a format without tags is written, and the report names what stayed behind;
// to MP3 everything comes across and nothing is named.
TEST_F(BatchReport, TagsATargetCannotHoldAreListedAsDropped) {
    if (!have_program("jq") || !have_program("ffmpeg")) GTEST_SKIP() << "jq or ffmpeg is not installed";
    ProgramRun made = run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                                   "-metadata", "title=A Tone", "-metadata", "artist=Someone", in("tone.wav")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string report = at("report.json");
    ProgramRun r =
        run_program({kBatch, "--to", "AU", "--out", (root / "out").string(), "--report", report, in("tone.wav")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(jq(".sources[0].status", report), "written");
    EXPECT_EQ(jq(".sources[0].dropped | join(\",\")", report), "title,artist");
    r = run_program({kBatch, "--to", "MP3", "--out", (root / "out").string(), "--report", report, in("tone.wav")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(jq(".sources[0] | has(\"dropped\")", report), "false");
}

// MPEG audio to FLAC through the command line: the option set for the run is honoured and
// the MP3's tags come along, read back by metaflac.
TEST_F(BatchReport, AnMp3BecomesAFlacWithItsTagsAndTheOptionsSet) {
    if (!have_program("ffmpeg") || !have_program("metaflac")) GTEST_SKIP() << "ffmpeg or metaflac is not installed";
    ProgramRun made = run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                                   "-metadata", "title=A Tone", "-metadata", "album=Tests", in("tone.mp3")});
    ASSERT_EQ(made.status, 0) << made.err;
    ProgramRun r = run_program(
        {kBatch, "--to", "FLAC", "--set", "FLAC/bits=24", "--out", (root / "out").string(), in("tone.mp3")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run_program({"metaflac", "--show-bps", out("tone.flac")}).out, "24\n");
    EXPECT_EQ(run_program({"metaflac", "--show-tag=TITLE", "--show-tag=ALBUM", out("tone.flac")}).out,
              "TITLE=A Tone\nALBUM=Tests\n");
}

TEST_F(BatchReport, FilesFromTakesNamesWithSpacesAndNewLines) {
    if (!have_program("jq")) GTEST_SKIP() << "jq is not installed";
    const std::vector<std::string> names = {"with space.png", "new\nline.png", "-dash.png"};
    std::string nulList, lineList;
    for (const auto& n : names) {
        picture(n);
        nulList += in(n) + '\0';
        if (n.find('\n') == std::string::npos) lineList += in(n) + "\n";
    }
    write_file(at("list0"), nulList);
    write_file(at("list"), lineList + "\n");  // an empty line is no source
    const std::string report = at("report.json");
    ProgramRun r = run_program({kBatch, "--to", "GIF", "--out", (root / "out").string(), "--files-from", at("list0"),
                                "--null", "--report", report});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(jq(".totals.written", report), "3");
    EXPECT_EQ(jq(".sources[1].source", report), in("new\nline.png"));
    EXPECT_EQ(jq(".sources[1].targets[0]", report), out("new\nline.gif"));
    for (const auto& n : names) {
        const std::string gif = out(n.substr(0, n.size() - 4) + ".gif");
        EXPECT_EQ(run_program({"identify", "-format", "%m %w %h", gif}).out, "GIF 12 10") << gif;
    }
    // One path per line, from standard input, the report on standard output.
    ProgramRun lines = run_program({"sh", "-c", "exec \"$0\" --to BMP --out \"$1\" --files-from - --report - < \"$2\"",
                                    kBatch, (root / "out").string(), at("list")});
    ASSERT_EQ(lines.status, 0) << lines.err;
    write_file(at("stdout.json"), lines.out);
    EXPECT_EQ(jq("[.sources[].status] | join(\",\")", at("stdout.json")), "written,written");
    EXPECT_TRUE(fs::exists(out("with space.bmp")));
    // A list that is not there is a usage error.
    EXPECT_EQ(run_program({kBatch, "--to", "GIF", "--files-from", at("missing")}).status, 2);
    EXPECT_EQ(run_program({kBatch, "--to", "GIF", "--null", in("-dash.png")}).status, 2);
}

}  // namespace
}  // namespace tram::test
