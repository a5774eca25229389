// The batch driver against a scripted host and a recording route table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/format_numbers.h"
#include "catalogue/format_lists.h"
#include "convert/batch/driver.h"
#include "convert/batch/target_check.h"
#include "convert/batch/driver_texts.h"
#include "convert/engine/work_files.h"
#include "common/leftovers.h"
#include "common/temp_target.h"
#include "scripted_host.h"

namespace fs = std::filesystem;
using namespace tram;
using tram::test::ScriptedHost;

namespace {

// What the fake routes write: enough of the target's type for the check of written
// targets (the signature, and the trailer where the check looks for one).
std::string fake_target(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".jpg") return std::string("\xff\xd8\xff\xe0", 4) + std::string(12, '\0') + "\xff\xd9";
    if (ext == ".wav") return std::string("RIFF\x04\0\0\0WAVE", 12);
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(12, '\0') + "IEND\xae\x42\x60\x82";
}

constexpr int kPng = 49, kJpg = 24, kSys = 70, kGif = 15, kIff = 22;

struct Call {
    TargetRoute targetRoute;
    SourceRoute sourceRoute;
    std::string current, display, target, tempFolder;
    int textCode;
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(system_temp_folder()) /
               ("driver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
        out = (root / "out").string();
        settings.root.askIfExists = 1;
        chooseImage(kPng);
        // Every route of the converter, recorded; each writes its target.
        for (const auto& row : default_routes().rows()) routes.add({row.target, row.source, row.name, recorder()});
    }
    void TearDown() override { fs::remove_all(root); }

    // write = false: the route reports success but leaves nothing on disk yet, as a file
    // that is still being converted.
    RouteFn recorder(RouteStatus status = RouteStatus::Written, bool write = true) {
        return [this, status, write](BatchState& st, Settings&, BatchHost&, BatchFile& f) {
            calls.push_back(
                {f.targetRoute, f.sourceRoute, f.currentSource, f.displaySource, f.target, st.tempFolder, f.textCode});
            if (status != RouteStatus::Written) return RouteOutcome{status, "library said no"};
            if (write) std::ofstream(f.target, std::ios::binary) << fake_target(f.target);
            return RouteOutcome::written();
        };
    }

    void chooseList(TargetKind kind, int index) {
        host.list.kind = kind;
        host.list.index = index;
        host.list.itemText = target_list_items(kind).at(static_cast<size_t>(index));
    }
    void chooseImage(int index) { chooseList(TargetKind::Image, index); }

    std::string source(const std::string& name, const std::string& content = "data") {
        std::string path = (root / "in" / name).string();
        std::ofstream(path, std::ios::binary) << content;
        state.selection.paths.push_back(path);
        return path;
    }
    std::string target(const std::string& name) const { return out + "/" + name; }

    BatchResult run(const std::string& single = "") {
        return convert_batch(state, settings, host, single, out, routes);
    }

    fs::path root;
    std::string out;
    BatchState state;
    Settings settings;
    ScriptedHost host;
    RouteTable routes;
    std::vector<Call> calls;
};

TEST_F(DriverTest, OneFileUsesTheOneBarDialogAndEmptiesTheSelection) {
    std::string a = source("a.bmp");
    BatchResult r = run();
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(host.created.size(), 1u);
    EXPECT_EQ(host.created[0].first, ProgressBars::One);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].targetRoute, 1);
    EXPECT_EQ(calls[0].sourceRoute, 1);
    EXPECT_EQ(calls[0].target, target("a.png"));
    EXPECT_EQ(host.dialog->values(kCmdCountProgress), (std::vector<int>{1}));
    EXPECT_EQ(host.dialog->text(kCtlProgressText), a);
    EXPECT_EQ(state.selection.count(), 0);
    EXPECT_EQ(host.cleared, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.summaries.empty());
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written);
}

TEST_F(DriverTest, TenFilesUseTheTwoBarDialogCountingFinishedFiles) {
    for (int i = 0; i < 10; ++i) source("p" + std::to_string(i) + ".gif");
    run();
    ASSERT_EQ(host.created.size(), 1u);
    EXPECT_EQ(host.created[0].first, ProgressBars::Two);
    EXPECT_EQ(host.created[0].second, 10);
    EXPECT_EQ(host.dialog->values(kCmdCountProgress), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(calls.size(), 10u);
    EXPECT_EQ(host.polls, 10);
}

TEST_F(DriverTest, EscapeStopsBeforeTheNextFileDestroysTheDialogAndKeepsTheSelection) {
    for (int i = 0; i < 10; ++i) source("p" + std::to_string(i) + ".gif");
    auto before = state.selection.paths;
    host.keys = {KeyPress::None, KeyPress::None, KeyPress::Escape};
    BatchResult r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.progress(), nullptr);
    EXPECT_EQ(state.selection.paths, before);
    EXPECT_EQ(host.cleared, 0);
}

TEST_F(DriverTest, AnotherKeyStopsTooButLeavesTheDialogOpen) {
    for (int i = 0; i < 3; ++i) source("p" + std::to_string(i) + ".gif");
    auto before = state.selection.paths;
    host.keys = {KeyPress::None, KeyPress::Other};
    BatchResult r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(host.closed, 0);
    EXPECT_NE(host.progress(), nullptr);
    EXPECT_EQ(state.selection.paths, before);
}

TEST_F(DriverTest, ExistingTargetIsWrittenOverWithoutQuestionWhenAskIfExistsIsOff) {
    source("a.bmp");
    std::ofstream(target("a.png")) << "old";
    settings.root.askIfExists = 0;
    run();
    EXPECT_TRUE(host.existsAsked.empty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, target("a.png"));
}

TEST_F(DriverTest, ExistingTargetChoices) {
    source("erase.bmp");
    source("next.bmp");
    source("rename.bmp");
    for (auto n : {"erase.png", "next.png", "rename.png"}) std::ofstream(target(n)) << "old";
    host.exists = {{ExistsAction::Erase, ""}, {ExistsAction::Next, ""}, {ExistsAction::Rename, "fresh"}};
    BatchResult r = run();
    EXPECT_EQ(host.existsAsked,
              (std::vector<std::string>{target("erase.png"), target("next.png"), target("rename.png")}));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, target("erase.png"));
    EXPECT_EQ(calls[1].target, target("fresh.png"));
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written);
    EXPECT_EQ(r.files[1].status, FileStatus::Skipped);  // the user's choice, not a failure
    EXPECT_EQ(r.files[2].status, FileStatus::Written);
    EXPECT_TRUE(host.summaries.empty());
    std::ifstream kept(target("next.png"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(DriverTest, RenameToAnotherExistingNameAsksAgain) {
    source("a.bmp");
    std::ofstream(target("a.png")) << "old";
    std::ofstream(target("b.png")) << "old";
    host.exists = {{ExistsAction::Rename, "b"}, {ExistsAction::Rename, "c"}};
    run();
    EXPECT_EQ(host.existsAsked, (std::vector<std::string>{target("a.png"), target("b.png")}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, target("c.png"));
}

// a.bmp and a.gif both name out/a.png: the second is asked about even though nothing was
// on disk when the batch began (the first may still be converting), and each answer holds.
TEST_F(DriverTest, ATargetNamedByAnEarlierFileCountsAsExisting) {
    struct Case {
        ExistsAction answer;
        std::vector<std::string> targets;  // routes run, in order
        FileStatus second;
    };
    const Case cases[] = {
        {ExistsAction::Erase, {target("a.png"), target("a.png")}, FileStatus::Written},
        {ExistsAction::Next, {target("a.png")}, FileStatus::Skipped},
        {ExistsAction::Rename, {target("a.png"), target("b.png")}, FileStatus::Written},
        {ExistsAction::Cancel, {target("a.png")}, FileStatus::Skipped},
    };
    routes = RouteTable{};
    for (const auto& row : default_routes().rows())
        routes.add({row.target, row.source, row.name, recorder(RouteStatus::Written, true)});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        state = BatchState{};
        calls.clear();
        host.existsAsked.clear();
        fs::remove_all(out);
        fs::create_directories(out);
        source("a.bmp");
        source("a.gif");
        host.exists = {{c.answer, c.answer == ExistsAction::Rename ? "b" : ""}};
        BatchResult r = run();
        EXPECT_EQ(host.existsAsked, std::vector<std::string>{target("a.png")});
        std::vector<std::string> ran;
        for (const auto& call : calls) ran.push_back(call.target);
        EXPECT_EQ(ran, c.targets);
        ASSERT_EQ(r.files.size(), 2u);
        EXPECT_EQ(r.files[1].status, c.second);
    }
    // With the question off the second file writes over the first, as over any file.
    state = BatchState{};
    calls.clear();
    host.existsAsked.clear();
    settings.root.askIfExists = 0;
    source("a.bmp");
    source("a.gif");
    run();
    EXPECT_TRUE(host.existsAsked.empty());
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DriverTest, CancelInTheExistsDialogEndsTheBatchAndEmptiesTheSelection) {
    source("a.bmp");
    source("b.bmp");
    std::ofstream(target("a.png")) << "old";
    host.exists = {{ExistsAction::Cancel, ""}};
    BatchResult r = run();
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(state.selection.count(), 0);
}

TEST_F(DriverTest, SysSourceThatIsNotBmStopsTheWholeBatch) {
    source("a.bmp");
    std::string logo = source("logo.sys", "XX not a bitmap");
    source("c.bmp");
    auto before = state.selection.paths;
    chooseImage(kJpg);
    BatchResult r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(host.texts(), (std::vector<std::string>{fill_text(kNotWindowsLogoText, logo)}));
    EXPECT_EQ(host.messages[0].icon, BoxIcon::Error);
    EXPECT_EQ(state.selection.paths, before);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0][0].source, logo);
}

TEST_F(DriverTest, SysSourceBeginningWithBmIsConverted) {
    source("logo.sys", "BM rest");
    source("short.sys", "B");
    BatchResult r = run();
    EXPECT_EQ(r.result, 0);  // the one-byte file stops the batch after the first
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DriverTest, TextSourceWithTheImageListGoesThroughTheImagingLibrary) {
    source("notes.txt", "hello");
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].targetRoute, 1);
    EXPECT_EQ(calls[0].sourceRoute, 1);
    EXPECT_EQ(calls[0].target, target("notes.png"));
}

TEST_F(DriverTest, TextSourcesWithTheTextListTakeTheTextRoute) {
    source("one.txt", "hello");
    source("two.txt", "world");
    std::string pic = source("pic.gif");
    chooseList(TargetKind::Text, 2);
    state.targetCode = FormatCode(191);
    BatchResult r = run();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].targetRoute, 11);
    EXPECT_EQ(calls[0].sourceRoute, 11);
    EXPECT_EQ(calls[0].textCode, 3);
    EXPECT_EQ(calls[1].textCode, 3);  // the marker stays for every text source
    EXPECT_EQ(calls[1].target, target("two.txt"));
    EXPECT_EQ(calls[1].targetRoute, 11);
    // The picture is named by the image rule at the same row (2, BGA): the bitmap route.
    EXPECT_EQ(calls[2].current, pic);
    EXPECT_EQ(calls[2].targetRoute, 2);
    EXPECT_EQ(r.files.size(), 3u);
}

TEST_F(DriverTest, IncompatibleSourceIsReportedAndTheBatchGoesOn) {
    std::string odd = source("odd.xyz");
    source("b.bmp");
    BatchResult r = run();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(host.texts(), (std::vector<std::string>{cannot_convert_text(odd, target("odd.png"))}));
    EXPECT_EQ(calls.size(), 1u);
    ASSERT_EQ(host.summaries.size(), 1u);
    ASSERT_EQ(host.summaries[0].size(), 1u);
    EXPECT_EQ(host.summaries[0][0].source, odd);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
}

TEST_F(DriverTest, ModQuestionYesConvertsToMidAndNoEndsTheBatch) {
    std::string mod = source("tune.mod");
    source("b.bmp");
    host.answers = {BoxAnswer::Yes};
    run();
    ASSERT_GE(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, fill_text(kModQuestionText, mod, target("tune.mid")));
    EXPECT_EQ(host.messages[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(host.messages[0].icon, BoxIcon::Error);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, target("tune.mid"));
    EXPECT_EQ(calls[0].targetRoute, 8);

    calls.clear();
    host.messages.clear();
    source("tune.mod");
    source("b.bmp");
    host.answers = {BoxAnswer::No};
    BatchResult r = run();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(state.selection.count(), 0);
}

TEST_F(DriverTest, ModSourceWithTheMidiListIsNotAsked) {
    source("tune.mod");
    chooseList(TargetKind::MidiOnly, 0);
    run();
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, target("tune.mid"));
}

TEST_F(DriverTest, MpegAudioQuestionAndWavNaming) {
    std::string mp3 = source("song.mp3");
    host.answers = {BoxAnswer::Yes};
    run();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, fill_text(kMpegAudioQuestionText, mp3, target("song.wav")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sourceRoute, 12);
    EXPECT_EQ(calls[0].target, target("song.wav"));

    // With the WAV-only list there is no question; a WAV already there is not written over
    // without the overwrite question.
    calls.clear();
    host.messages.clear();
    source("song.mp3");
    chooseList(TargetKind::WavOnly, 0);
    host.exists = {{ExistsAction::Next, ""}};
    run();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.existsAsked, (std::vector<std::string>{target("song.wav")}));
    EXPECT_TRUE(calls.empty());  // the first run's WAV was kept

    calls.clear();
    source("song.mp3");
    source("b.bmp");
    chooseImage(kPng);
    host.answers = {BoxAnswer::No};
    run();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(state.selection.count(), 0);
}

TEST_F(DriverTest, FaxSource301IsConvertedFromAFaxCopyInTheWorkFolder) {
    std::string fax = source("page.301", "fax bytes");
    std::ofstream(root / "in" / "page.fax") << "the user's own fax";
    std::string copyContent;
    routes.set(TargetRoute(1), SourceRoute(1), "the imaging library",
               [&](BatchState& st, Settings&, BatchHost&, BatchFile& f) {
                   calls.push_back({f.targetRoute, f.sourceRoute, f.currentSource, f.displaySource, f.target,
                                    st.tempFolder, f.textCode});
                   std::ifstream in(f.currentSource);
                   std::getline(in, copyContent);
                   return RouteOutcome::written();
               });
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].current, calls[0].tempFolder + "page.fax");
    EXPECT_EQ(calls[0].display, fax);
    EXPECT_EQ(copyContent, "fax bytes");
    EXPECT_EQ(calls[0].target, target("page.png"));
    std::ifstream mine(root / "in" / "page.fax");
    std::string text;
    std::getline(mine, text);
    EXPECT_EQ(text, "the user's own fax");
}

// Every pair the converter dispatches has its route: a unit that forgot to register
// would leave its files with "no route" instead.
TEST(DriverRoutes, EveryPairOfTheDispatchHasItsRoute) {
    constexpr int any = -1;
    const std::set<std::pair<int, int>> expected = {
        {1, 1},
        {1, 2},
        {1, 3},
        {1, 5},
        {1, 6},
        {1, 9},
        {2, any},
        {3, any},
        {4, any},
        {5, any},
        {6, any},
        {7, any},
        {8, 12},
        {8, any},
        {11, 11},
        {13, any},
        {14, any},
        // Today's picture formats: their sources to every picture target, and their targets.
        {1, 13},
        {2, 13},
        {3, 13},
        {4, 13},
        {5, 13},
        {6, 13},
        {7, 13},
        {14, 13},
        {15, 13},
        {15, any},
        // The compressed sound formats.
        {16, any},
    };
    std::set<std::pair<int, int>> rows;
    for (const RouteRow& row : default_routes().rows()) {
        const int source = row.source ? int(*row.source) : any;
        EXPECT_TRUE(static_cast<bool>(row.run)) << int(row.target) << "," << source;
        rows.insert({int(row.target), source});
    }
    EXPECT_EQ(rows, expected);
    // The MPEG-audio row stays ahead of the general sound row.
    EXPECT_STREQ(default_routes().find(TargetRoute(8), SourceRoute(12))->name, "MPEG audio decoding");
}

TEST_F(DriverTest, FailedRouteIsListedOnceInTheSummaryWithItsReason) {
    source("a.bmp");
    source("b.gif");
    routes.set(TargetRoute(1), SourceRoute(1), "the imaging library", recorder(RouteStatus::NotWritten));
    BatchResult r = run();
    EXPECT_EQ(calls.size(), 2u);
    ASSERT_EQ(host.summaries.size(), 1u);
    ASSERT_EQ(host.summaries[0].size(), 2u);
    EXPECT_EQ(host.summaries[0][1].reason, "library said no");
    EXPECT_NE(summary_text(host.summaries[0]).find("library said no"), std::string::npos);
    EXPECT_EQ(r.result, 1);
}

// A file written with warnings is listed after the files not written, under its own
// heading, with what was written; a clean file is not listed at all.
TEST_F(DriverTest, FilesWrittenWithWarningsAreListedInTheSummaryAfterTheFailures) {
    std::string warned = source("a.bmp"), failed = source("b.bmp");
    source("c.bmp");
    routes.set(TargetRoute(1), SourceRoute(1), "the imaging library",
               [](BatchState&, Settings&, BatchHost&, BatchFile& f) {
                   const std::string name = fs::path(f.currentSource).filename().string();
                   if (name == "b.bmp") return RouteOutcome::failed("library said no");
                   std::ofstream(f.target, std::ios::binary) << fake_target(f.target);
                   return name == "a.bmp" ? RouteOutcome{RouteStatus::Written, "premature end of data"}
                                          : RouteOutcome::written();
               });
    BatchResult r = run();
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written);
    ASSERT_EQ(host.summaries.size(), 1u);
    ASSERT_EQ(host.summaries[0].size(), 2u);
    EXPECT_EQ(summary_text(host.summaries[0]), std::string(kSummaryHeading) + "\n" + failed + ": library said no\n\n" +
                                                   kSummaryWarningsHeading + "\n" + warned +
                                                   ": premature end of data (written: " + target("a.png") + ")");
    EXPECT_EQ(r.result, 1);
}

// The window's list of files not written says what a user understands: no companion name,
// no library source position, no repeat of the file's own path.
TEST(DriverTexts, SummaryReasonsArePlain) {
    const FileOutcome bad{
        "/in/bad.png",
        "/out/bad.jpg",
        FileStatus::NotWritten,
        "Tmgraph: /in/bad.png: the file is damaged (improper image header) @ error/png.c/ReadPNGImage/4092",
        {},
        0};
    EXPECT_EQ(summary_text({bad}),
              std::string(kSummaryHeading) + "\n/in/bad.png: the file is damaged (improper image header)");
}

TEST_F(DriverTest, UnreadableContentYieldsNoTargetWithoutAMessage) {
    // A 5-byte ".pic" has no reading route (SourceRoute 0): nothing is written, no message.
    source("tiny.pic", "PICxx");
    BatchResult r = run();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
    EXPECT_EQ(host.summaries.size(), 1u);
}

TEST_F(DriverTest, TargetNameTooLongForTheFileSystemIsRefused) {
    source("a.bmp");
    source("b.bmp");
    chooseImage(kGif);
    state.singleTarget = true;
    BatchResult r = run(std::string(300, 'x'));
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(r.files.size(), 2u);
    for (const auto& f : r.files) EXPECT_EQ(f.reason, "the target name is too long for the file system");
}

TEST_F(DriverTest, WorkFilesAreRemovedAfterEveryFileEvenWhenTheRouteFails) {
    source("a.bmp");
    source("b.bmp");
    std::vector<std::vector<std::string>> leftAtStart;
    std::string folder;
    routes.set(TargetRoute(1), SourceRoute(1), "the imaging library",
               [&](BatchState& st, Settings&, BatchHost&, BatchFile&) -> RouteOutcome {
                   folder = st.tempFolder;
                   std::vector<std::string> names;
                   for (auto& e : fs::directory_iterator(st.tempFolder)) names.push_back(e.path().string());
                   leftAtStart.push_back(names);
                   std::ofstream(st.workA) << "A";
                   std::ofstream(st.workB) << "B";
                   st.workC = st.tempFolder + "fl1.PPM";
                   std::ofstream(st.workC) << "C";
                   fs::create_directories(st.tempFolder + "frames");
                   std::ofstream(st.tempFolder + "frames/Tramorine0000.ppm") << "f";
                   throw std::runtime_error("decoder crashed");
               });
    BatchResult r = run();
    ASSERT_EQ(leftAtStart.size(), 2u);
    EXPECT_TRUE(leftAtStart[1].empty());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(folder.rfind(system_temp_folder() + "/tramorine-", 0), 0u);
    EXPECT_TRUE(state.tempFolder.empty());
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_NE(r.files[0].reason.find("decoder crashed"), std::string::npos);
}

TEST_F(DriverTest, TwoBatchesNeverShareTheirWorkFolder) {
    source("a.bmp");
    run();
    source("a.bmp");
    run();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].tempFolder, calls[1].tempFolder);
}

// Another process sweeping dead leftovers at the same time never costs a batch its work
// folder or a temporary target (a sweep could take one in the instant before its lock).
TEST(WorkFolders, ASweepByAnotherStartNeverFailsACreation) {
    // A folder of its own, so that the sweep comes round often.
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    const fs::path own = fs::temp_directory_path() / ("sweep-race-" + std::to_string(::getpid()));
    fs::create_directories(own);
    ::setenv("TMPDIR", own.c_str(), 1);
    std::atomic<bool> done{false};
    std::thread sweeper([&] {
        while (!done) {
            remove_dead_leftovers(system_temp_folder(), "tramorine-", 6, false, true);
            remove_dead_targets(own.string());
        }
    });
    int failed = 0;
    std::string reason;
    for (int i = 0; i < 2000; ++i) {
        std::string error;
        if (!WorkFolder::create(&error)) ++failed, reason = error;
        TempTarget plain((own / "a.png").string(), ".png");
        TempTarget named((own / "b.pdf").string(), "b.pdf", true);
        if (!plain.ok() || !named.ok()) ++failed, reason = "a temporary target could not be made";
    }
    done = true;
    sweeper.join();
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    fs::remove_all(own);
    EXPECT_EQ(failed, 0) << reason;
}

// A temporary target whose maker died before giving it its name is swept once it is a
// minute old; a fresh one may be about to be locked and stays.
TEST(WorkFolders, UnnamedLeftoversAreSweptOnlyWhenOld) {
    const fs::path own = fs::temp_directory_path() / ("unnamed-" + std::to_string(::getpid()));
    fs::create_directories(own);
    const fs::path old = own / ".tramorine-new-abcdef.png", fresh = own / ".tramorine-new-ghijkl.png";
    std::ofstream(old.string()) << "x";
    std::ofstream(fresh.string()) << "x";
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    remove_dead_targets(own.string());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    fs::remove_all(own);
}

TEST_F(DriverTest, RouteThatConsumesTheSelectionEndsTheLoop) {
    source("a.bmp");
    source("b.bmp");
    source("c.bmp");
    int runs = 0;
    routes.set(TargetRoute(1), SourceRoute(1), "the imaging library",
               [&](BatchState& st, Settings&, BatchHost&, BatchFile&) {
                   ++runs;
                   st.selection.paths.resize(1);
                   return RouteOutcome::written();
               });
    BatchResult r = run();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(state.selection.count(), 0);
}

TEST_F(DriverTest, SingleTargetModeNamesFromTheSingleNameAndEndsAfterTheFirstFile) {
    source("a.bmp");
    source("b.bmp");
    chooseImage(kGif);
    state.singleTarget = true;
    BatchResult r = run("album");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, target("album.gif"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(state.selection.count(), 0);
}

TEST_F(DriverTest, ShortSysWithAskIfExistsAndProgressOrder) {
    // The progress of a file is shown after the overwrite question and before the logo test.
    std::string logo = source("logo.sys", "X");
    BatchResult r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(host.dialog->values(kCmdCountProgress), (std::vector<int>{1}));
    EXPECT_EQ(host.dialog->text(kCtlProgressText), logo);
}

// Written means written: a route that says so but leaves no target, an empty one, a cut
// one or one of another type is reported not written with the reason, and what it left is
// taken away; the same holds for every file of a series.
TEST_F(DriverTest, WrittenOnlyWhenEveryTargetReadsBack) {
    const std::string png = fake_target("x.png");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name in the target folder, content
        FileStatus status;
        const char* reason;  // part of it
    } cases[] = {
        {"nothing", {}, FileStatus::NotWritten, "wrote no target"},
        {"empty", {{"a.png", ""}}, FileStatus::NotWritten, "a.png: it is empty"},
        {"cut short", {{"a.png", png.substr(0, 12)}}, FileStatus::NotWritten, "not a complete PNG file"},
        {"another type", {{"a.png", fake_target("x.jpg")}}, FileStatus::NotWritten, "not a complete PNG file"},
        {"whole", {{"a.png", png}}, FileStatus::Written, ""},
        // A numbered file that does not read back is not counted, and not removed: it may
        // be an older one of the folder.
        {"series with a cut page",
         {{"a0000.png", png}, {"a0001.png", "\x89PNG"}},
         FileStatus::Written,
         "a0001.png: it is not a complete PNG file"},
        {"series all cut", {{"a0000.png", "\x89PNG"}}, FileStatus::NotWritten, "a0000.png: it is not a complete"},
        {"whole series", {{"a0000.png", png}, {"a0001.png", png}}, FileStatus::Written, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::create_directories(out);
        state = BatchState{};
        chooseImage(kPng);
        source("a.bmp");
        routes = RouteTable{};
        for (const auto& row : default_routes().rows())
            routes.add({row.target, row.source, row.name, [this, &c](BatchState&, Settings&, BatchHost&, BatchFile&) {
                            for (const auto& [name, content] : c.files)
                                std::ofstream(target(name), std::ios::binary) << content;
                            return RouteOutcome::written();
                        }});
        BatchResult r = run();
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files[0].status, c.status);
        EXPECT_NE(r.files[0].reason.find(c.reason), std::string::npos) << r.files[0].reason;
        for (const std::string& w : r.files[0].written) EXPECT_EQ(target_fault(w), "") << w;
        if (c.status == FileStatus::NotWritten && !c.files.empty() && c.files[0].first == "a.png") {
            EXPECT_FALSE(fs::exists(target("a.png")));
        }
    }
}

}  // namespace
