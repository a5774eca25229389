// Whole batches through the driver on the real companions: MPEG films to picture frames,
// AVI to MPEG and to its soundtrack, and films encoded from the converter's own parameter
// file; every result read back with libavformat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "av_probe.h"
#include "convert/batch/driver.h"
#include "convert/routes/mpeg_param.h"
#include "convert/routes/route_video.h"
#include "scripted_host.h"
#include "tests/support/written.h"
#include "tmmpeg/tmmpeg.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

class VideoBatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = avtest::fresh_folder("video-batch");
        fs::create_directories(dir_ / "out");
        table_ = default_routes();
        register_video_routes(table_);
    }
    BatchResult convert(const fs::path& source, int index, const std::string& item) {
        state_.selection.paths = {source.string()};
        host_.list = {TargetKind::Image, index, item};
        return convert_batch(state_, settings_, host_, "", (dir_ / "out").string(), table_);
    }
    std::vector<std::string> out_files() const { return avtest::files_in(dir_ / "out"); }

    fs::path dir_;
    RouteTable table_;
    BatchState state_;
    Settings settings_;
    test::ScriptedHost host_;
};

TEST_F(VideoBatch, MpegFilmToPngFrames) {
    fs::path film = dir_ / "film.mpg";
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=80x48:rate=25", "-frames:v", "4", "-c:v", "mpeg1video", film.string()}));
    BatchResult r = convert(film, 49, "PNG - Portable Network Graphic");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    EXPECT_EQ(out_files(), (std::vector<std::string>{"film0000.png", "film0001.png", "film0002.png", "film0003.png"}));
    // Each frame is the film's picture as FFmpeg's own program decodes it.
    const auto pictures = avtest::decoded_pictures(film.string(), dir_ / "decoded");
    ASSERT_EQ(pictures.size(), 4u);
    int i = 0;
    for (const auto& name : out_files()) {
        avtest::Probe p = avtest::probe((dir_ / "out" / name).string());
        ASSERT_EQ(p.streams.size(), 1u) << name;
        EXPECT_EQ(p.streams[0].codec, "png");
        EXPECT_EQ(p.streams[0].width, 80);
        EXPECT_EQ(p.streams[0].height, 48);
        const auto frame = avtest::decoded_pictures((dir_ / "out" / name).string(), dir_ / ("frame" + name));
        ASSERT_EQ(frame.size(), 1u) << name;
        EXPECT_GT(avtest::psnr_db(pictures[size_t(i++)], frame[0]), 35.0) << name;
    }
    ASSERT_NE(host_.dialog, nullptr);
    EXPECT_EQ(host_.dialog->text(kCtlProgressFrame), "film0003.png");
}

TEST_F(VideoBatch, AFilmWithoutPicturesLeavesNothing) {
    fs::path sound = dir_ / "sound.mpg";
    ASSERT_TRUE(
        avtest::run_ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "mp2", "-f", "mpeg", sound.string()}));
    BatchResult r = convert(sound, 49, "PNG - Portable Network Graphic");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
    EXPECT_EQ(r.files[0].reason, sound.string() + " holds no video");
    EXPECT_TRUE(out_files().empty());
}

TEST_F(VideoBatch, AviToMpegAndItsSoundtrack) {
    fs::path avi = dir_ / "clip.avi";
    ASSERT_TRUE(avtest::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-f", "lavfi", "-i",
                                    "sine=sample_rate=44100", "-frames:v", "10", "-t", "0.4", "-c:v", "mjpeg", "-c:a",
                                    "pcm_s16le", avi.string()}));
    settings_.mpegAvi.layer = 2;
    settings_.mpegAvi.vbv_buffer = 20;
    settings_.mpegAvi.ignore_avi_errors = 1;
    BatchResult r = convert(avi, 31, "MPG - MPEG Motion Picture Group");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    avtest::Probe p = avtest::probe((dir_ / "out/clip.mpg").string());
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->frames, 10);
    EXPECT_EQ(p.count(AVMEDIA_TYPE_AUDIO), 1);

    settings_.mpegAvi.audio_only = 1;
    fs::remove(dir_ / "out/clip.mpg");
    r = convert(avi, 31, "MPG - MPEG Motion Picture Group");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    EXPECT_EQ(out_files(), std::vector<std::string>{"clip.wav"});
    p = avtest::probe((dir_ / "out/clip.wav").string());
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(p.streams[0].sampleRate, 44100);
}

// The converter's parameter file, as written for MPEG targets, drives Tmmpeg to a film of
// every frame: both sides agree on the 55 lines.
TEST(VideoParameterFile, TheWrittenFileEncodesTenFrames) {
    fs::path dir = avtest::fresh_folder("video-par");
    ASSERT_TRUE(avtest::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=321x241:rate=25", "-frames:v", "10",
                                    "-start_number", "0", (dir / "Tramorine%04d.ppm").string()}));
    for (uint32_t mpeg1 : {0u, 1u}) {
        MpegSettings mpeg;  // the installer's first values
        mpeg.format_video = 1;
        mpeg.MPEG_1 = mpeg1;
        mpeg.aspect_ratio = 2;
        mpeg.frame_rate_code = 3;
        mpeg.color_primaries = mpeg.trans_characteristics = mpeg.matrix_coeff = 2;
        mpeg.intra_dc_precision = 2;
        mpeg.profile_id = 4;
        mpeg.level_id = 4;
        fs::path par = dir / "ZIroro.par";
        std::ofstream(par, std::ios::binary)
            << mpeg_parameter_text(mpeg, mpeg_frame_pattern(dir.string()), 10, 321, 241);
        fs::path target = dir / (mpeg1 ? "one.mpg" : "two.mpg");
        ASSERT_TRUE(tram::test::written(tmmpeg::encode_from_parameters(par.string(), target.string())));
        avtest::Probe p = avtest::probe(target.string());
        const avtest::StreamInfo* v = p.first(AVMEDIA_TYPE_VIDEO);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->codec, mpeg1 ? "mpeg1video" : "mpeg2video");
        EXPECT_EQ(v->frames, 10);
        EXPECT_EQ(v->width, 322);
        EXPECT_EQ(v->height, 242);
    }
}

}  // namespace
}  // namespace tram
