// The Tmavi argument vector and the frame names of the video routes, as data.
#include <gtest/gtest.h>

#include "convert/route_video_args.h"

namespace tram {
namespace {

TEST(RouteVideoArgs, TmaviVectorInItsOrder) {
    struct Case {
        const char* what;
        MpegAviSettings avi;
        std::vector<std::string> expected;
    };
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
    keepSize.width = 0;       // 0 keeps the AVI's size whatever the height says
    MpegAviSettings layerOne;
    layerOne.layer = 1;
    layerOne.vbv_buffer = 40;
    layerOne.audio_bitrate = 384;
    const Case cases[] = {
        {"first values", {}, {"Tramorine", "-l", "0", "-y", "0", "/in/a.avi", "/out/a.mpg"}},
        {"every switch", all,
         {"Tramorine", "-n", "-c", "320", "240", "-e", "-l", "2", "-y", "20", "-x", "/in/a.avi", "/out/a.mpg"}},
        {"width 0", keepSize,
         {"Tramorine", "-n", "-e", "-l", "2", "-y", "20", "-x", "/in/a.avi", "/out/a.mpg"}},
        {"layer I", layerOne, {"Tramorine", "-l", "1", "-y", "40", "-b", "384", "/in/a.avi", "/out/a.mpg"}},
    };
    for (const auto& c : cases) {
        ArgVector v = avi_to_mpeg_args(c.avi, "/in/a.avi", "/out/a.mpg");
        EXPECT_EQ(v.items(), c.expected) << c.what;
        EXPECT_EQ(v.count(), static_cast<int>(c.expected.size())) << c.what;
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
