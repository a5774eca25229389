// The video routes on a recording companion seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/format_numbers.h"
#include "convert/routes/route_video.h"
#include "recording_video.h"
#include "scripted_host.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class VideoRoute : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_folder("video-route");
        fs::create_directories(dir_ / "out");
        fs::create_directories(dir_ / "work");
        state_.tempFolder = (dir_ / "work").string() + "/";
        state_.selection.paths = {(dir_ / "film.mpg").string(), (dir_ / "other.mpg").string()};
        file_.currentSource = file_.displaySource = (dir_ / "film.mpg").string();
        file_.targetFolder = (dir_ / "out").string();
        file_.target = (dir_ / "out/film.png").string();
        file_.sourceRoute = SourceRoute(9);
        file_.targetRoute = TargetRoute(1);
        host_.createProgress(ProgressBars::Two, 2);
    }
    RouteOutcome run_mpeg() { return mpeg_video_route(video_)(state_, settings_, host_, file_); }
    RouteOutcome run_avi() { return avi_route(video_)(state_, settings_, host_, file_); }
    std::string out(const std::string& name) const { return (dir_ / "out" / name).string(); }

    fs::path dir_;
    BatchState state_;
    Settings settings_;
    BatchFile file_;
    test::ScriptedHost host_;
    test::RecordingVideo video_;
};

TEST_F(VideoRoute, EachFrameBecomesANumberedTarget) {
    RouteOutcome o = run_mpeg();
    EXPECT_EQ(o.status, RouteStatus::Written) << o.reason;
    // Decoded into the batch's own folder, with the ProgressDialog.
    ASSERT_EQ(video_.decodes.size(), 1u);
    EXPECT_EQ(video_.decodes[0].first, state_.tempFolder);
    EXPECT_EQ(video_.decodes[0].second, file_.currentSource);
    EXPECT_EQ(video_.decodeProgress, host_.progress());
    ASSERT_EQ(video_.imagings.size(), 3u);
    for (int m = 0; m < 3; ++m) {
        const auto& call = video_.imagings[static_cast<size_t>(m)];
        EXPECT_EQ(call.source, decoded_frame_path(state_.tempFolder, m));
        EXPECT_EQ(call.target, out("film000" + std::to_string(m) + ".png"));
        EXPECT_FALSE(call.singleTarget);
    }
    EXPECT_EQ(names_in(dir_ / "out"), (std::vector<std::string>{"film0000.png", "film0001.png", "film0002.png"}));
    EXPECT_TRUE(names_in(dir_ / "work").empty()) << "every frame removed";
    // The bar counts frames; control 1165 names the last frame's target.
    EXPECT_EQ(host_.dialog->fileBarRange, 3);
    EXPECT_EQ(host_.dialog->values(kCmdFileProgress), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(host_.dialog->text(kCtlProgressFrame), "film0002.png");
    EXPECT_EQ(state_.selection.count(), 2) << "the batch goes on";
}

TEST_F(VideoRoute, TheUsersOwnFrameNamedFilesInTheTargetFolderSurvive) {
    std::ofstream(out("Tramorine0000.ppm")) << "mine";
    EXPECT_EQ(run_mpeg().status, RouteStatus::Written);
    std::ifstream in(out("Tramorine0000.ppm"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "mine");
}

TEST_F(VideoRoute, SingleTargetModeWritesOneTargetFromAllFrames) {
    state_.singleTarget = true;
    video_.frames = 4;
    RouteOutcome o = run_mpeg();
    EXPECT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_EQ(video_.imagings.size(), 1u);
    const auto& call = video_.imagings[0];
    EXPECT_EQ(call.target, file_.target);
    EXPECT_TRUE(call.singleTarget);
    ASSERT_EQ(call.selection.size(), 4u);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(call.selection[static_cast<size_t>(m)], decoded_frame_path(state_.tempFolder, m));
    EXPECT_EQ(call.source, call.selection[0]);
    EXPECT_EQ(state_.selection.count(), 1) << "the batch ends";
    EXPECT_TRUE(names_in(dir_ / "work").empty());
    EXPECT_EQ(names_in(dir_ / "out"), std::vector<std::string>{"film.png"});
}

TEST_F(VideoRoute, SingleTargetFilmIsCutToTheSelectionListsCapacity) {
    state_.singleTarget = true;
    video_.frames = SelectionList::kCapacity + 5;
    video_.writeFrames = false;
    run_mpeg();
    ASSERT_EQ(video_.imagings.size(), 1u);
    EXPECT_EQ(static_cast<int>(video_.imagings[0].selection.size()), SelectionList::kCapacity);
}

TEST_F(VideoRoute, NoDecodedFrameConvertsNothing) {
    video_.frames = 0;
    RouteOutcome o = run_mpeg();
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "no picture in it");
    EXPECT_TRUE(video_.imagings.empty());
    EXPECT_TRUE(names_in(dir_ / "out").empty());
    EXPECT_TRUE(names_in(dir_ / "work").empty());
    EXPECT_EQ(state_.selection.count(), 2);
}

TEST_F(VideoRoute, AFrameThatFailsIsReportedAndEveryFrameIsStillRemoved) {
    video_.failImaging = {1};
    RouteOutcome o = run_mpeg();
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "1 of its 3 frames could not be written: cannot write it");
    EXPECT_EQ(names_in(dir_ / "out"), (std::vector<std::string>{"film0000.png", "film0002.png"}));
    EXPECT_TRUE(names_in(dir_ / "work").empty());
}

TEST_F(VideoRoute, WithoutABatchFolderTheFramesGoBesideTheTarget) {
    state_.tempFolder.clear();
    video_.frames = 2;
    EXPECT_EQ(run_mpeg().status, RouteStatus::Written);
    EXPECT_EQ(video_.decodes[0].first, (dir_ / "out").string());
    EXPECT_EQ(names_in(dir_ / "out"), (std::vector<std::string>{"film0000.png", "film0001.png"}));
}

TEST_F(VideoRoute, AviToMpegPassesTheSettings) {
    file_.currentSource = (dir_ / "clip.avi").string();
    file_.target = out("clip.mpg");
    settings_.mpegAvi.video_only = 1;
    settings_.mpegAvi.layer = 2;
    settings_.mpegAvi.vbv_buffer = 20;
    RouteOutcome o = run_avi();
    EXPECT_EQ(o.status, RouteStatus::Written) << o.reason;
    ASSERT_EQ(video_.aviCalls.size(), 1u);
    EXPECT_EQ(video_.aviCalls[0], std::make_pair(file_.currentSource, file_.target));
    ASSERT_EQ(video_.aviOptions.size(), 1u);
    EXPECT_TRUE(video_.aviOptions[0].videoOnly);
    EXPECT_EQ(video_.aviOptions[0].layer, 2);
    EXPECT_EQ(video_.aviOptions[0].vbv, 20);
    EXPECT_TRUE(video_.soundtracks.empty());

    video_.aviResult = 1;
    fs::remove(file_.target);
    o = run_avi();
    EXPECT_EQ(o.status, RouteStatus::NotWritten);
    EXPECT_EQ(o.reason, "bad AVI");
}

TEST_F(VideoRoute, AudioOnlyWritesTheSoundtrackBesideTheTargets) {
    file_.currentSource = (dir_ / "clip.avi").string();
    file_.target = out("clip.mpg");
    settings_.mpegAvi.audio_only = 1;
    RouteOutcome o = run_avi();
    EXPECT_EQ(o.status, RouteStatus::Written) << o.reason;
    EXPECT_TRUE(video_.aviCalls.empty());
    ASSERT_EQ(video_.soundtracks.size(), 1u);
    EXPECT_EQ(video_.soundtracks[0], std::make_pair(file_.currentSource, out("clip.wav")));
    EXPECT_EQ(names_in(dir_ / "out"), std::vector<std::string>{"clip.wav"});
}

TEST(VideoRoutes, RegisteredInTheirRows) {
    const RouteTable& table = default_routes();
    const RouteRow* mpeg = table.find(TargetRoute(1), SourceRoute(9));
    ASSERT_NE(mpeg, nullptr);
    EXPECT_TRUE(static_cast<bool>(mpeg->run));
    const RouteRow* avi = table.find(TargetRoute(7), SourceRoute(1));
    ASSERT_NE(avi, nullptr);
    EXPECT_TRUE(static_cast<bool>(avi->run));
    EXPECT_STREQ(table.find(TargetRoute(1), SourceRoute(2))->name, "the bitmap library, then the imaging library")
        << "other rows untouched";
}

}  // namespace
}  // namespace tram
