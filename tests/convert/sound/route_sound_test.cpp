// The sound, MPEG-audio, MP3 and text routes on a recording companion seam.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/format_numbers.h"
#include "convert/routes/route_sound.h"
#include "convert/routes/route_text.h"
#include "recording_companions.h"
#include "scripted_host.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

using Items = std::vector<std::string>;

class SoundRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_folder("route-sound");
        fs::create_directories(dir_ / "tmp");
        state_.tempFolder = (dir_ / "tmp").string() + "/";
        state_.session = &session_;
        settings_.root.installPath = "/opt/tramorine";
        host_.createProgress(ProgressBars::One, 1);
    }
    BatchFile file(const std::string& source, const std::string& target, FormatCode code = FormatCode(26)) {
        BatchFile f;
        f.currentSource = f.displaySource = source;
        f.target = target;
        f.sourceCode = code;
        f.targetFolder = dir_.string();
        return f;
    }
    RouteOutcome run(const RouteFn& route, BatchFile f) { return route(state_, settings_, host_, f); }

    fs::path dir_;
    BatchState state_;
    Settings settings_;
    SessionOptions session_;
    test::ScriptedHost host_;
    test::RecordingCompanions companions_;
};

TEST_F(SoundRoutes, SoundFilesGoThroughOperationOne) {
    std::string target = (dir_ / "song.au").string();
    EXPECT_EQ(run(sound_route(companions_), file("/in/song.wav", target)).status, RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 1u);
    EXPECT_EQ(companions_.calls[0].op, "sound");
    EXPECT_EQ(companions_.calls[0].args, (Items{"/in/song.wav", target}));
}

TEST_F(SoundRoutes, ModulesGoToMidiWithTheInstallationFolder) {
    std::string target = (dir_ / "tune.mid").string();
    EXPECT_EQ(run(sound_route(companions_), file("/in/tune.mod", target, source_code(FormatId::Mod))).status,
              RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 1u);
    EXPECT_EQ(companions_.calls[0].op, "modToMidi");
    EXPECT_EQ(companions_.calls[0].args, (Items{"/opt/tramorine", "/in/tune.mod", target}));
}

TEST_F(SoundRoutes, CameraSoundTakesTwoStepsThroughAWorkFile) {
    std::string target = (dir_ / "memo.wav").string();
    std::string work = state_.tempFolder + "memo.ul";
    EXPECT_EQ(run(sound_route(companions_), file("/in/memo.j6s", target, source_code(FormatId::J6s))).status,
              RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 2u);
    EXPECT_EQ(companions_.calls[0].op, "j6sToUl");
    EXPECT_EQ(companions_.calls[0].args, (Items{"/in/memo.j6s", work}));
    EXPECT_EQ(companions_.calls[1].args, (Items{work, target}));
    EXPECT_EQ(host_.dialog->values(kCmdFileProgress), (std::vector<int>{40, 100}));
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(SoundRoutes, CameraSoundThatCannotBeDecodedStopsAfterTheFirstStep) {
    companions_.ok = false;
    RouteOutcome o =
        run(sound_route(companions_), file("/in/memo.j6s", (dir_ / "m.wav").string(), source_code(FormatId::J6s)));
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(companions_.calls.size(), 1u);
}

// The compressed targets: the encoder on the file bar, the camera sound through its work
// file, and what the target could not hold in the outcome.
TEST_F(SoundRoutes, CompressedTargetsGoThroughTheEncoderAndNameWhatWasLeftBehind) {
    const std::string target = (dir_ / "song.m4a").string();
    companions_.dropped = {"cover"};
    RouteOutcome o = run(encoded_sound_route(companions_), file("/in/song.flac", target));
    EXPECT_EQ(o.status, RouteStatus::Written);
    EXPECT_EQ(o.dropped, (Items{"cover"}));
    ASSERT_EQ(companions_.calls.size(), 1u);
    EXPECT_EQ(companions_.calls[0].op, "encode");
    EXPECT_EQ(companions_.calls[0].args, (Items{"/in/song.flac", target}));
    EXPECT_EQ(companions_.calls[0].progress, host_.dialog.get());

    companions_.calls.clear();
    const std::string memo = (dir_ / "memo.opus").string();
    EXPECT_EQ(run(encoded_sound_route(companions_), file("/in/memo.j6s", memo, source_code(FormatId::J6s))).status,
              RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 2u);
    EXPECT_EQ(companions_.calls[1].args, (Items{state_.tempFolder + "memo.ul", memo}));
    EXPECT_FALSE(fs::exists(state_.tempFolder + "memo.ul"));

    companions_.ok = false;
    companions_.error = "the Opus encoder refuses these settings";
    o = run(encoded_sound_route(companions_), file("/in/song.wav", (dir_ / "x.opus").string()));
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "the Opus encoder refuses these settings");
}

TEST_F(SoundRoutes, MpegAudioDecodesWithTheWavSettingsAndTheProgressDialog) {
    settings_.wav = {1, 48000, 256000};
    session_.wavRightOnly = true;
    std::string target = (dir_ / "news.wav").string();
    EXPECT_EQ(run(mpeg_audio_route(companions_), file("/in/news.mp2", target)).status, RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 2u);
    EXPECT_EQ(companions_.calls[0].op, "toWAV");
    EXPECT_EQ(companions_.calls[0].args, (Items{"/in/news.mp2", target, "48000", "3"}));  // the right channel
    EXPECT_EQ(companions_.calls[0].progress, host_.dialog.get());
    // Then the source's tags; a WAV they cannot be written into is written with a warning.
    EXPECT_EQ(companions_.calls[1].op, "tags");
    EXPECT_EQ(companions_.calls[1].args, (Items{"/in/news.mp2", target}));
    companions_.tagsOk = false;
    companions_.error = "cannot write the tags into news.wav";
    RouteOutcome o = run(mpeg_audio_route(companions_), file("/in/news.mp2", target));
    EXPECT_EQ(o.status, RouteStatus::Written);
    EXPECT_EQ(o.reason, "its tags could not be carried: cannot write the tags into news.wav");
}

TEST_F(SoundRoutes, Mp3EncodingReportsOnTheFileBar) {
    settings_.mp3.bitsPerSample = 128;
    settings_.mp3.samplesPerSec = 0x42306666;
    std::string target = (dir_ / "a.mp3").string();
    EXPECT_EQ(run(mp3_route(companions_), file("/in/a.wav", target)).status, RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 1u);
    EXPECT_EQ(companions_.calls[0].args, (Items{"/in/a.wav", target}));
    EXPECT_EQ(companions_.mp3.bitrate, 128);
    EXPECT_DOUBLE_EQ(companions_.mp3.outRateKhz, 44.1);
    EXPECT_EQ(companions_.calls[0].progress, host_.dialog.get());
    EXPECT_EQ(host_.closed, 0);
}

TEST_F(SoundRoutes, AFailedMp3EncodingClosesTheProgressDialogAndSaysWhy) {
    companions_.ok = false;
    companions_.error = "mp3: not a RIFF WAVE file";
    RouteOutcome o = run(mp3_route(companions_), file("/in/a.wav", (dir_ / "a.mp3").string()));
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "mp3: not a RIFF WAVE file");
    EXPECT_EQ(host_.closed, 1);
    EXPECT_EQ(host_.progress(), nullptr);
}

TEST_F(SoundRoutes, SuccessWithoutAnOutputFileIsNotWritten) {
    companions_.writeOutput = false;
    EXPECT_EQ(run(sound_route(companions_), file("/in/a.wav", (dir_ / "a.au").string())).status,
              RouteStatus::NotWritten);
}

TEST_F(SoundRoutes, TextGoesWithTheDisplaySourceFolderAndCode) {
    BatchFile f = file("/in/notes.txt", (dir_ / "notes.txt").string(), FormatCode(1));
    f.textCode = 2;
    EXPECT_EQ(run(text_route(companions_), f).status, RouteStatus::Written);
    ASSERT_EQ(companions_.calls.size(), 1u);
    EXPECT_EQ(companions_.calls[0].args, (Items{"/in/notes.txt", dir_.string(), "2"}));
    f.textCode = 0;
    EXPECT_EQ(run(text_route(companions_), f).status, RouteStatus::NotWritten);
}

TEST(SoundRouteTable, TheRoutesFillTheirRows) {
    RouteTable table = default_routes();
    register_sound_routes(table);
    for (auto [target, source] : {std::pair<int, int>{8, 12}, {8, 8}, {11, 11}, {13, 8}}) {
        const RouteRow* row = table.find(static_cast<TargetRoute>(target), static_cast<SourceRoute>(source));
        ASSERT_NE(row, nullptr) << target << "," << source;
        EXPECT_TRUE(row->run) << target << "," << source;
    }
    // The MPEG-audio row stays ahead of the general sound row.
    EXPECT_STREQ(table.find(TargetRoute(8), SourceRoute(12))->name, "MPEG audio decoding");
}

}  // namespace
}  // namespace tram
