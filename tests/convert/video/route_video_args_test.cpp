// The Tmavi options and the frame names of the video routes, as data.
#include <gtest/gtest.h>

#include "convert/routes/route_video_args.h"

namespace tram {
namespace {

TEST(RouteVideoArgs, TmaviOptionsFromTheSettings) {
    MpegAviSettings all;
    all.video_only = 1;
    all.width = 320;
    all.height = 240;
    all.ignore_avi_errors = 1;
    all.layer = 2;
    all.vbv_buffer = 20;
    all.ignore_mmx = 1;
    all.audio_bitrate = 128;  // not passed: video only
    MpegAviSettings keepSize = all;
    keepSize.width = 0;  // 0 keeps the AVI's size whatever the height says
    MpegAviSettings layerOne;
    layerOne.layer = 1;
    layerOne.vbv_buffer = 40;
    layerOne.audio_bitrate = 384;
    struct Case {
        const char* what;
        MpegAviSettings avi;
        bool videoOnly, ignoreErrors;
        int width, height, layer, vbv, audioBitRate;
    };
    const Case cases[] = {
        {"first values", {}, false, false, 0, 0, 0, 0, 0},
        {"every setting", all, true, true, 320, 240, 2, 20, 0},
        {"width 0", keepSize, true, true, 0, 0, 2, 20, 0},
        {"layer I with sound", layerOne, false, false, 0, 0, 1, 40, 384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tmavi::AviOptions o = avi_to_mpeg_options(c.avi);
        EXPECT_EQ(o.videoOnly, c.videoOnly);
        EXPECT_EQ(o.ignoreErrors, c.ignoreErrors);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.layer, c.layer);
        EXPECT_EQ(o.vbv, c.vbv);
        EXPECT_EQ(o.audioBitRate, c.audioBitRate);
    }
}

TEST(RouteVideoArgs, Names) {
    EXPECT_EQ(avi_soundtrack_path("/out", "/in/clip.avi"), "/out/clip.wav");
    EXPECT_EQ(avi_soundtrack_path("/", "/in/clip.avi"), "/clip.wav");
    EXPECT_EQ(avi_soundtrack_path("/out/", "/in/my.clip.AVI"), "/out/my.clip.wav");
    EXPECT_EQ(decoded_frame_path("/tmp/batch/", 7), "/tmp/batch/Tramorine0007.ppm");
    EXPECT_EQ(decoded_frame_path("/tmp/batch", 0), "/tmp/batch/Tramorine0000.ppm");
    EXPECT_EQ(frame_target_path("/out/film.png", 12), "/out/film0012.png");
    EXPECT_EQ(frame_target_path("/film.jpg", 10000), "/film10000.jpg");
    EXPECT_EQ(frame_display_name("/out/film.png", 3), "film0003.png");
    EXPECT_EQ(frame_display_name("/out/a.b.tif", 45), "a.b0045.tif");
}

}  // namespace
}  // namespace tram
