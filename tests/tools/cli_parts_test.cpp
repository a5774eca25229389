// The pure parts of tramorine-batch: the command line and the choice of the TargetList row.
#include <gtest/gtest.h>

#include "catalogue/format_lists.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

#include "batch_report.h"
#include "cli_file_list.h"
#include "cli_options.h"
#include "convert/batch/plain_reason.h"
#include "cli_settings.h"
#include "cli_targets.h"
#include "progress_line.h"
#include "settings/setting_ranges.h"

using namespace tram;
using namespace tram::cli;

namespace {

TEST(CliCommandLine, ErrorsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // "" when the line is good
    } cases[] = {
        {{"a.png"}, ""},
        {{"--to=PNG", "--out", "/tmp/x", "a.png"}, ""},
        {{"--", "-odd.png"}, ""},
        {{}, "no source files given"},
        {{"--to"}, "--to needs a value"},
        {{"--yes", "--no", "a.png"}, "--yes and --no exclude each other"},
        {{"--set", "GIF-nbcolors=3", "a.png"}, "--set takes GROUP/field=value, not \"GIF-nbcolors=3\""},
        {{"--set", "GIF/=3", "a.png"}, "--set takes GROUP/field=value, not \"GIF/=3\""},
        {{"--on-exists", "maybe", "a.png"},
         "--on-exists takes overwrite, skip, newer, rename:NAME, cancel or ask, not \"maybe\""},
        {{"--on-exists", "rename:x/y", "a.png"}, "--on-exists rename:NAME takes a file name without a folder"},
        {{"--single", "dir/name", "a.png"}, "--single takes a file name without a folder"},
        {{"--recursive=yes", "a.png"}, "unknown option --recursive"},
        {{"--files-from", "list"}, ""},
        {{"--files-from", "-", "--null"}, ""},
        {{"--null", "a.png"}, "--null goes with --files-from"},
        {{"--report", "", "a.png"}, "--report takes a file name, or - for standard output"},
        {{"-qn", "-oout", "a.png"}, ""},
        {{"-o"}, "-o needs a folder"},
        {{"-qx", "a.png"}, "unknown option -qx"},
        {{"-q", "-v", "a.png"}, "--quiet and --verbose exclude each other"},
        {{"--out", "-", "a.png"},
         "--out - : targets are files in a folder and cannot go to standard output; give a "
         "folder (--report - writes the report there)"},
        {{"-o", "-", "a.png"},
         "--out - : targets are files in a folder and cannot go to standard output; give a "
         "folder (--report - writes the report there)"},
        {{"-"},
         "a source \"-\": sources are not read from standard input; --files-from - reads a list of files "
         "from it (a file named \"-\": ./-)"},
        {{"--", "-"}, ""},
        {{"--version"}, ""},
        {{"--list-settings"}, ""},
        {{"--list-settings", "MP3", "--json"}, ""},
        {{"--json", "a.png"}, "--json goes with --list-settings (the run's report: --report)"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_command_line(c.args).error, c.error) << c.args.size();
    Parsed p = parse_command_line({"--", "-odd.png", "--to"});
    EXPECT_EQ(p.options.sources, (std::vector<std::string>{"-odd.png", "--to"}));
    Parsed r = parse_command_line({"--on-exists", "rename:fresh", "-r", "--set", "JPEG/quality=9", "d"});
    EXPECT_EQ(r.options.onExists, OnExists::Rename);
    EXPECT_EQ(r.options.renameTo, "fresh");
    EXPECT_TRUE(r.options.recursive);
    EXPECT_EQ(r.options.sets, (std::vector<std::string>{"JPEG/quality=9"}));
    Parsed shorts = parse_command_line({"-qn", "-oout", "a.png", "--list-settings", "GIF"});
    EXPECT_TRUE(shorts.options.quiet);
    EXPECT_TRUE(shorts.options.dryRun);
    EXPECT_EQ(shorts.options.out, "out");
    EXPECT_EQ(shorts.options.listSettings, "GIF");
    EXPECT_EQ(shorts.options.sources, (std::vector<std::string>{"a.png"}));
}

TEST(CliTargets, RowsByTextFirstWordOrPosition) {
    const auto& image = target_list_items(TargetKind::Image);
    std::string error;
    EXPECT_EQ(find_row(image, "PNG", &error), 49);
    EXPECT_EQ(find_row(image, "png - portable network graphic", &error), 49);
    EXPECT_EQ(find_row(image, "PS  - Adobe Postscript file", &error), 53);
    EXPECT_EQ(find_row(image, "PS", &error), 53);  // PS2 and PS3 are other words
    EXPECT_EQ(find_row(image, "87", &error), 87);
    const std::string past = std::to_string(image.size());
    EXPECT_FALSE(find_row(image, past, &error));
    EXPECT_EQ(error, "there is no target at position " + past);
    EXPECT_FALSE(find_row(image, "YUV", &error));
    EXPECT_NE(error.find("YUV - Abekas YUV"), std::string::npos);
    EXPECT_FALSE(find_row(image, "WAV", &error));
    EXPECT_EQ(error, "unknown target \"WAV\"");
}

TEST(CliTargets, SourcesAreGroupedByTheListTheWindowShows) {
    auto groups = group_sources({"a.png", "b.WAV", "c.mp3", "d.mod", "e.aiff", "f.txt", "g.jpg", "h.wav"}, false);
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].kind, TargetKind::Image);
    EXPECT_EQ(groups[0].paths, (std::vector<std::string>{"a.png", "f.txt", "g.jpg"}));
    EXPECT_EQ(groups[1].kind, TargetKind::SoundWithMp3);
    EXPECT_EQ(groups[1].paths, (std::vector<std::string>{"b.WAV", "h.wav"}));
    EXPECT_EQ(groups[2].kind, TargetKind::WavOnly);
    EXPECT_EQ(groups[3].kind, TargetKind::MidiOnly);
    EXPECT_EQ(groups[4].kind, TargetKind::Sound);
    EXPECT_EQ(group_sources({"f.txt"}, true)[0].kind, TargetKind::Text);
    EXPECT_TRUE(names_text_target(std::string("TXT - Unix format")));
    EXPECT_FALSE(names_text_target(std::string("2")));

    TargetChoice byDefault = choose_target(TargetKind::SoundWithMp3, std::nullopt, 30);
    EXPECT_EQ(byDefault.list.index, 0);  // formatOut beyond the list selects item 0
    EXPECT_TRUE(allows_single_target(choose_target(TargetKind::Image, "TIF", 0).list));
    EXPECT_FALSE(allows_single_target(choose_target(TargetKind::Image, "PTIFF", 0).list));
}

TEST(CliFileList, EntriesAsTheyAre) {
    struct Case {
        std::string text;
        bool nul;
        std::vector<std::string> paths;
    } cases[] = {
        {"a.png\nb c.png\n", false, {"a.png", "b c.png"}},
        {"a.png\n\n  lead.png\nlast.png", false, {"a.png", "  lead.png", "last.png"}},
        {std::string("new\nline.png\0b.png\0\0", 20), true, {"new\nline.png", "b.png"}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(read_file_list(in, c.nul), c.paths) << c.text;
    }
}

TEST(CliReport, StatusesTotalsAndFilesNeverReached) {
    BatchReport report({"a.png", "b.png", "c.png", "d.png", "e.png"}, "/out");
    report.setTargetFormat({"a.png", "b.png", "c.png", "d.png", "e.png"}, "PNG - Portable Network Graphic");
    FileOutcome a{"a.png", "/out/a.png", FileStatus::Written, "", {"/out/a.png"}, 0.5};
    FileOutcome b{"b.png",        "/out/b.png", FileStatus::Written, "the comment was cut to 80 characters",
                  {"/out/b.png"}, 0.25};
    FileOutcome c{"c.png", "/out/c.png", FileStatus::Skipped, "the target exists and was kept", {}, 0};
    FileOutcome d{"d.png", "/out/d.png", FileStatus::NotWritten, "it cannot be read", {}, 0.125};
    for (const auto& o : {d, b, a, c}) report.done(o);  // the order of outcomes does not matter
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(report.json(1))).object();
    const QJsonArray files = doc["sources"].toArray();
    ASSERT_EQ(files.size(), 5);
    QStringList order, statuses;
    for (const auto& f : files) {
        order << f.toObject()["source"].toString();
        statuses << f.toObject()["status"].toString();
    }
    EXPECT_EQ(order.join(","), "a.png,b.png,c.png,d.png,e.png");
    EXPECT_EQ(statuses.join(","), "written,written-with-warnings,skipped,not-written,not-written");
    EXPECT_EQ(files[1].toObject()["reason"].toString(), "the comment was cut to 80 characters");
    EXPECT_TRUE(files[4].toObject()["reason"].toString().contains("ended before it"));
    EXPECT_EQ(doc["schema"].toInt(), 1);
    for (const auto& f : files) EXPECT_TRUE(f.toObject()["targetFormat"].isString());
    const QJsonObject totals = doc["totals"].toObject();
    // Written counts the files written with warnings too; those are a part of it.
    EXPECT_EQ(totals["written"].toInt(), 2);
    EXPECT_EQ(totals["writtenWithWarnings"].toInt(), 1);
    EXPECT_EQ(totals["skipped"].toInt(), 1);
    EXPECT_EQ(totals["notWritten"].toInt(), 2);
    EXPECT_DOUBLE_EQ(totals["seconds"].toDouble(), 0.875);
    EXPECT_EQ(doc["exitStatus"].toInt(), 1);
}

}  // namespace

#include <cstdio>

#include "convert/routes/imaging.h"
#include "terminal_host.h"

namespace {

// An unreadable file asks only on a terminal without --yes/--no; "a" skips every later one
// unasked, and a run nobody answers goes on without printing the question.
TEST(CliTerminal, UnreadableFilesNeverStopARunNobodyAnswers) {
    const std::string question = unreadable_batch_text("/in/bad.png");
    struct Case {
        Answers answers;
        bool interactive;
        const char* typed;
        BoxAnswer first, second;
        bool asked;
    } cases[] = {
        {Answers::Default, true, "a\n", BoxAnswer::Yes, BoxAnswer::Yes, true},
        {Answers::Default, true, "y\n", BoxAnswer::Yes, BoxAnswer::No, true},  // no more input: stop
        {Answers::Default, true, "n\n", BoxAnswer::No, BoxAnswer::No, true},
        {Answers::Default, false, "", BoxAnswer::Yes, BoxAnswer::Yes, false},
        {Answers::No, true, "", BoxAnswer::Yes, BoxAnswer::Yes, false},
        {Answers::Yes, true, "", BoxAnswer::Yes, BoxAnswer::Yes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Options options;
        options.answers = c.answers;
        std::FILE* in = std::tmpfile();
        std::FILE* err = std::tmpfile();
        std::fputs(c.typed, in);
        std::rewind(in);
        TerminalHost host(options, {}, err, err, c.interactive, false);
        host.setInput(in);
        EXPECT_EQ(host.message(question, BoxIcon::Error, BoxButtons::YesNo), c.first);
        EXPECT_EQ(host.message(question, BoxIcon::Error, BoxButtons::YesNo), c.second);
        std::rewind(err);
        char said[512] = {};
        const size_t n = std::fread(said, 1, sizeof said - 1, err);
        EXPECT_EQ(n > 0, c.asked) << said;
        if (c.asked) {
            EXPECT_NE(std::string(said).find("[a]ll: skip every unreadable file"), std::string::npos) << said;
        }
        std::fclose(in);
        std::fclose(err);
    }
}

TEST(CliTerminal, EraseAllAndSkipAllHoldForTheRestOfTheRun) {
    struct Case {
        const char* typed;
        ExistsAction first, second;  // the second question finds no more input
    } cases[] = {
        {"a\n", ExistsAction::Erase, ExistsAction::Erase},
        {"s\n", ExistsAction::Next, ExistsAction::Next},
        {"e\n", ExistsAction::Erase, ExistsAction::Cancel},  // one answer, one file
        {"x\nn\n", ExistsAction::Next, ExistsAction::Cancel},
    };
    Options options;
    options.onExists = OnExists::Ask;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::FILE* in = std::tmpfile();
        std::FILE* err = std::tmpfile();
        std::fputs(c.typed, in);
        std::rewind(in);
        TerminalHost host(options, {}, err, err, true, false);
        host.setInput(in);
        EXPECT_EQ(host.askIfExists("/out/a.png").action, c.first);
        EXPECT_EQ(host.askIfExists("/out/b.png").action, c.second);
        std::fclose(in);
        std::fclose(err);
    }
}

}  // namespace

namespace {

TEST(CliMessages, ReasonsWithoutCompanionNamesPathsOrLibraryLocations) {
    struct Case {
        const char* source;
        const char* reason;
        const char* plain;
    } cases[] = {
        {"in/bad.png", "Tmgraph: /x/in/bad.png: the file is damaged or truncated (improper image header)",
         "the file is damaged or truncated (improper image header)"},
        {"big.png", "Tmgraph: /x/big.png: cache resources exhausted `/x/big.png' @ error/cache.c/OpenPixelCache/4246",
         "cache resources exhausted `/x/big.png'"},
        {"a.png", "Tmgraph: /x/other.png: no such file", "/x/other.png: no such file"},  // another file's path stays
        {"a.xyz", "Tmgraphc cannot read .xyz files", "Tramorine cannot read .xyz files"},
        {"a.tif", "the comment was cut to 80 characters", "the comment was cut to 80 characters"},
        {"a.png", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_reason(c.reason, c.source), c.plain) << c.reason;
}

TEST(CliSettings, CaptionNamesFindTheirFieldAndNoneIsAmbiguous) {
    EXPECT_STREQ(find_setting("MP3", "bitrate")->name, "bitsPerSample");
    EXPECT_STREQ(find_setting("mp3", "BitsPerSample")->name, "bitsPerSample");
    EXPECT_STREQ(find_setting("WAV", "sample-rate")->name, "samplesPerSec");
    EXPECT_STREQ(find_setting("JPEG", "quality")->name, "quality");
    EXPECT_EQ(find_setting("MP3", "bitrat"), nullptr);
    EXPECT_EQ(canonical_setting("MP3/bitrate=192"), "MP3/bitsPerSample=192");
    EXPECT_EQ(canonical_setting("MP3/nothing=1"), "MP3/nothing=1");
    // Every alias leads to its own row: none names another field of its group.
    for (const SettingAllowed& row : setting_rows()) {
        EXPECT_NE(*row.caption, '\0') << row.group << "/" << row.name;
        if (*row.alias) {
            EXPECT_EQ(find_setting(row.group, row.alias), &row) << row.group << "/" << row.alias;
        }
    }
}

TEST(CliSettings, ListingShowsEveryFieldWithItsValue) {
    Settings settings;
    settings.mp3.bitsPerSample = 192;
    std::string error;
    auto text = list_settings(settings, "MP3", false, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_NE(text->find("MP3/bitsPerSample (bitrate) = 192\n    Bitrate (kbit/s); choice: 320, 256"),
              std::string::npos)
        << *text;
    EXPECT_EQ(text->find("GIF/"), std::string::npos);
    auto json = list_settings(settings, "", true, &error);
    ASSERT_TRUE(json);
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(*json)).object();
    EXPECT_EQ(doc["schema"].toInt(), 1);
    const QJsonArray rows = doc["settings"].toArray();
    EXPECT_EQ(rows.size(), static_cast<qsizetype>(setting_rows().size()));
    bool found = false;
    for (const auto& r : rows)
        if (r.toObject()["name"].toString() == "MP3/bitsPerSample") {
            found = true;
            EXPECT_EQ(r.toObject()["alias"].toString(), "MP3/bitrate");
            EXPECT_EQ(r.toObject()["value"].toString(), "192");
            EXPECT_EQ(r.toObject()["type"].toString(), "choice");
        }
    EXPECT_TRUE(found);
    EXPECT_FALSE(list_settings(settings, "NOPE", false, &error));
    EXPECT_NE(error.find("the groups: Tramorine, BMP"), std::string::npos) << error;
}

TEST(CliProgress, ShareAndTimeLeftFollowTheBytesNotTheFiles) {
    using namespace std::chrono_literals;
    const auto t0 = ProgressLine::Clock::time_point{};
    // One big file and nine small ones: after the big one, nine files are left but
    // almost nothing of the work.
    ProgressLine line(10, 1000, t0);
    EXPECT_EQ(line.text(t0, "big.jpg"), "0/10   0%  0:00 elapsed  --:-- left  big.jpg");
    line.setCurrent(910, 50);
    EXPECT_EQ(line.percent(), 45);
    line.fileDone(910);
    EXPECT_EQ(line.text(t0 + 91s, ""), "1/10  91%  1:31 elapsed  0:09 left");
    for (int i = 0; i < 9; ++i) line.fileDone(10);
    EXPECT_EQ(line.text(t0 + 100s, "x"), "10/10 100%  1:40 elapsed  0:00 left  x");
    EXPECT_EQ(ProgressLine::clock_text(3723), "1:02:03");
    // No more than ten redraws a second.
    ProgressLine paced(1, 1, t0);
    EXPECT_TRUE(paced.due(t0));
    paced.drawn(t0);
    EXPECT_FALSE(paced.due(t0 + 99ms));
    EXPECT_TRUE(paced.due(t0 + 100ms));
}

}  // namespace

#include "companions/common/shown_text.h"

namespace {

// Bytes from names and libraries as the terminal gets them: every control character and
// every byte that is not UTF-8 escaped, the rest of a name (UTF-8 included) as it is.
TEST(CliShownText, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
    const struct {
        std::string raw, shown;
    } cases[] = {
        {"plain name.png", "plain name.png"},
        {"e\033[31mred", "e\\033[31mred"},
        {"a\nb\tc\rd\x7f", "a\\nb\\tc\\rd\\177"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xff\xfe", "\\377\\376"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\302\\2332J"},                          // a C1 control in UTF-8
        {"cut\xe2\x82", "cut\\342\\202"},             // a sequence cut short
        {"long\xc0\xaf", "long\\300\\257"},           // an overlong slash
        {"half\xed\xa0\x80", "half\\355\\240\\200"},  // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(tram::shown_text(c.raw), c.shown) << c.shown;
    EXPECT_EQ(tram::shown_text("two\nlines\033", true), "two\nlines\\033");
}

}  // namespace
