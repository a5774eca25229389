// The sound operations' wrapper around a route: what the route is given, what it reports,
// and that nothing half done is left, on a recording operator.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/routes/sound_ops_route.h"
#include "scripted_host.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

// Writes "operated:" and the input into the WAV; fails when told to.
class RecordingOperator final : public SoundOperator {
public:
    bool process(const std::string& source, const std::string& wav, const SoundOperations&, bool sixteen,
                 SoundLevels& levels, std::string& why) override {
        sources.push_back(source);
        sixteenBits = sixteen;
        if (!failWith.empty()) {
            why = failWith;
            test::write_file(wav, "half");  // a partial file the wrapper must not leave
            return false;
        }
        test::write_file(wav, "operated:" + test::read_file(source));
        levels = SoundLevels{true, -30, 14, -16, -3, false};
        return true;
    }
    bool albumLoudness(const std::vector<std::string>& files, const SoundOperations&, double& lufs,
                       std::string& why) override {
        albumFiles = files;
        if (files.empty()) {
            why = "nothing to measure";
            return false;
        }
        lufs = -20;
        return true;
    }
    std::vector<std::string> sources, albumFiles;
    std::string failWith;
    bool sixteenBits = false;
};

class SoundOpsRoute : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_folder("sound-ops-route");
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "out");
        source_ = (dir_ / "song.wav").string();
        target_ = (dir_ / "out" / "song.au").string();
        state_.tempFolder = (dir_ / "tmp").string() + "/";
        state_.session = &session_;
        session_.sound.loudness = true;
        test::write_file(source_, "pcm");
    }
    // The route: copies what it is given to the target, and says what it read.
    RouteFn copying() {
        return [this](BatchState&, Settings&, BatchHost&, BatchFile& f) {
            given_ = f.currentSource;
            givenBytes_ = test::read_file(f.currentSource);
            test::write_file(f.target, givenBytes_);
            return RouteOutcome::written();
        };
    }
    RouteOutcome run(const RouteFn& route, FormatCode sourceCode = FormatCode(26)) {
        BatchFile f;
        f.currentSource = f.displaySource = source_;
        f.target = target_;
        f.sourceCode = sourceCode;
        return route(state_, settings_, host_, f);
    }
    fs::path dir_;
    std::string source_, target_;
    BatchState state_;
    Settings settings_;
    SessionOptions session_;
    test::ScriptedHost host_;
    RecordingOperator op_;
    std::string given_, givenBytes_;
};

TEST_F(SoundOpsRoute, BeforeTheRouteItConvertsTheOperatedWorkFile) {
    RouteOutcome o = run(with_sound_operations(copying(), SoundStep::Before, true, op_));
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(op_.sources, (std::vector<std::string>{source_}));
    EXPECT_TRUE(op_.sixteenBits);
    EXPECT_EQ(givenBytes_, "operated:pcm");
    EXPECT_EQ(given_.rfind(state_.tempFolder, 0), 0u) << given_;
    EXPECT_FALSE(fs::exists(given_)) << "the work file goes with the file";
    EXPECT_TRUE(o.sound.measured);
    EXPECT_FLOAT_EQ(o.sound.lufs, -16);
}

TEST_F(SoundOpsRoute, AfterTheRouteItReworksTheWrittenTargetWhole) {
    RouteOutcome o = run(with_sound_operations(copying(), SoundStep::After, false, op_));
    ASSERT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_EQ(given_, source_);
    EXPECT_EQ(op_.sources, (std::vector<std::string>{target_}));
    EXPECT_EQ(test::read_file(target_), "operated:pcm");
    // No temporary file beside the target.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(target_).parent_path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// A failure of the operations: no target, nothing half written, the reason said; the
// route is not run on a source the operations could not read.
TEST_F(SoundOpsRoute, FailureLeavesNoTarget) {
    op_.failWith = "the sound is too long";
    for (SoundStep step : {SoundStep::Before, SoundStep::After}) {
        given_.clear();
        fs::remove(target_);
        RouteOutcome o = run(with_sound_operations(copying(), step, false, op_));
        EXPECT_EQ(o.status, RouteStatus::NotWritten);
        EXPECT_NE(o.reason.find("the sound is too long"), std::string::npos) << o.reason;
        EXPECT_FALSE(fs::exists(target_));
        EXPECT_TRUE(fs::is_empty(dir_ / "out"));
        EXPECT_EQ(given_.empty(), step == SoundStep::Before);
        for (const auto& e : fs::directory_iterator(state_.tempFolder)) ADD_FAILURE() << e.path();
    }
}

TEST_F(SoundOpsRoute, AlbumGainIsMeasuredOnceOrTheFilesSayWhyNot) {
    session_.sound.album = true;
    // Not measured: every file says why and nothing is written.
    session_.sound.albumError = "no file of the selection holds sound";
    RouteOutcome o = run(with_sound_operations(copying(), SoundStep::Before, false, op_));
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_NE(o.reason.find("no file of the selection holds sound"), std::string::npos) << o.reason;
    EXPECT_TRUE(op_.sources.empty());
    // Measured: the gain brings the album to the target.
    session_.sound.targetLufs = -16;
    measure_album(session_.sound, {source_, source_ + "2"}, op_);
    EXPECT_EQ(op_.albumFiles.size(), 2u);
    EXPECT_TRUE(session_.sound.albumMeasured);
    EXPECT_FLOAT_EQ(session_.sound.albumGainDb, 4.0f);
    EXPECT_TRUE(session_.sound.albumError.empty());
    EXPECT_EQ(run(with_sound_operations(copying(), SoundStep::Before, false, op_)).status, RouteStatus::Written);
}

// MIDI notes and camera sound have no samples for the operations: written as asked, with a
// warning that says so. Without operations the route runs as it is.
TEST_F(SoundOpsRoute, SourcesWithoutSamplesAreWrittenWithAWarning) {
    RouteOutcome midi =
        run(with_sound_operations(copying(), SoundStep::Before, false, op_), source_code(FormatId::Mod));
    EXPECT_EQ(midi.status, RouteStatus::Written);
    EXPECT_NE(midi.reason.find("MIDI"), std::string::npos);
    EXPECT_EQ(given_, source_);
    session_.sound = {};
    RouteOutcome plain = run(with_sound_operations(copying(), SoundStep::Before, false, op_));
    EXPECT_EQ(plain.status, RouteStatus::Written);
    EXPECT_TRUE(plain.reason.empty());
    EXPECT_TRUE(op_.sources.empty());
    EXPECT_FALSE(plain.sound.measured);
}

}  // namespace
}  // namespace tram
