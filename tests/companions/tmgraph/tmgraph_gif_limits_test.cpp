// A GIF of several pictures when the library's pixel caches run out of room: the file fails
// with a reason, the process lives and no file is left. The limits are made tiny here once
// the pictures are read (large photos meet the real ones); a process of its own, as they
// stay for the rest of it.
#include <gtest/gtest.h>

#include <magick/MagickCore.h>

#include <filesystem>

#include "image_tools.h"

using namespace imgtest;

namespace {

TEST(TmgraphGifLimits, NoRoomToReduceColoursIsAMessageNotACrash) {
    const std::string dir = make_folder("giflimits");
    tmgraph::Image* frames = nullptr;
    for (int i = 0; i < 3; ++i) {
        const std::string png = dir + "/p" + std::to_string(i) + ".png";
        ASSERT_EQ(run_program({"convert", "-size", "600x400", "-seed", std::to_string(i + 1), "plasma:", png}).status,
                  0);
        tmgraph::ImageInfo info;
        tmgraph::GetImageInfo(&info);
        info.filename = png;
        tmgraph::Image* frame = tmgraph::ReadImage(&info);
        ASSERT_NE(frame, nullptr) << tmgraph::LastError();
        frames = frames ? tmgraph::AppendImageList(frames, frame) : frame;
    }
    for (ResourceType type : {MemoryResource, MapResource, DiskResource}) SetMagickResourceLimit(type, 1 << 20);
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.adjoin = true;
    info.filename = dir + "/all.gif";
    tmgraph::SetImageInfo(&info, 1);
    tmgraph::SetImageFileName(frames, info.filename);
    EXPECT_EQ(tmgraph::WriteImage(&info, frames), 0);
    EXPECT_NE(tmgraph::LastError().find("all.gif: not enough memory"), std::string::npos) << tmgraph::LastError();
    for (const auto& e : std::filesystem::directory_iterator(dir)) EXPECT_EQ(e.path().extension(), ".png") << e.path();
}

}  // namespace
