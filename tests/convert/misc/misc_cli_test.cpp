// tramorine-batch on the special sources: a multi-page fax ends the batch after its pages,
// AVI frames are numbered as every series (four digits after the name), a metafile and a
// picture become cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "im_tool.h"
#include "misc_builders.h"

using namespace misctest;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class MiscCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_folder("misc-cli");
        fs::create_directories(dir_ / "out");
    }
    bool batch(std::vector<std::string> args) {
        args.insert(args.begin(), {kBatch, "--out", (dir_ / "out").string()});
        fs::path log = dir_ / "batch.log";
        tram::ChildRun r = tram::run_child(args, "", log.string(), std::chrono::seconds(300));
        output_ = read_bytes(log) + r.errorText;
        exit_ = r.exitCode;
        return r.succeeded();
    }
    std::vector<std::string> out_files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_ / "out")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string in(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
    std::string output_;
    int exit_ = -1;
};

TEST_F(MiscCli, MultiPageFaxGivesItsPagesAndEndsTheBatch) {
    std::string fax;
    for (int p = 0; p < 2; ++p) {
        ASSERT_TRUE(magick({"-size", "1728x16", "xc:white", "-monochrome", "fax:" + in("p.g3")}));
        std::string header(64, '\0');
        std::memcpy(&header[1], "PC Research, Inc", 16);
        header[26] = char(p + 1);
        fax += header + read_bytes(dir_ / "p.g3");
    }
    write_bytes(dir_ / "memo.fax", fax);
    ASSERT_TRUE(magick({"-size", "8x8", "xc:red", in("later.png")}));
    // The source after the fax is never reached: the run says so and does not succeed.
    EXPECT_FALSE(batch({"--to", "PNG", in("memo.fax"), in("later.png")})) << output_;
    EXPECT_EQ(exit_, 1) << output_;
    EXPECT_NE(output_.find("1 not written (1 not reached"), std::string::npos) << output_;
    EXPECT_EQ(out_files(), (std::vector<std::string>{"memo_0000.png", "memo_0001.png"})) << output_;
    EXPECT_EQ(size_of((dir_ / "out" / "memo_0001.png").string()), "1728 16\n");
}

TEST_F(MiscCli, AviFramesAndCursors) {
    ASSERT_TRUE(tram::run_child({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=25",
                                 "-frames:v", "12", "-c:v", "mjpeg", in("clip.avi")},
                                "", "", std::chrono::seconds(120))
                    .succeeded());
    write_bytes(dir_ / "plan.wmf", red_left_half_wmf());
    ASSERT_TRUE(magick({"-size", "20x10", "xc:blue", in("dot.png")}));
    ASSERT_TRUE(batch({"--to", "JPG", in("clip.avi")})) << output_;
    std::vector<std::string> expected;
    char name[32];
    for (int m = 0; m < 12; ++m) {
        std::snprintf(name, sizeof name, "clip%04d.jpg", m);
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(out_files(), expected) << output_;
    // A name an earlier source took: the frames follow the free name, "clip (2)0000.jpg".
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    ASSERT_TRUE(magick({"-size", "20x10", "xc:blue", in("clip.png")}));
    // Without the overwrite question (a new installation asks).
    ASSERT_TRUE(batch({"--to", "JPG", "--set", "Tramorine/askIfExists=0", in("clip.png"), in("clip.avi")})) << output_;
    std::vector<std::string> clash = {"clip.jpg"};
    for (int m = 0; m < 12; ++m) {
        std::snprintf(name, sizeof name, "clip (2)%04d.jpg", m);
        clash.push_back(name);
    }
    std::sort(clash.begin(), clash.end());
    EXPECT_EQ(out_files(), clash) << output_;
    EXPECT_EQ(size_of((dir_ / "out" / "clip (2)0011.jpg").string()), "32 24\n");
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    ASSERT_TRUE(batch({"--to", "CUR", in("plan.wmf"), in("dot.png")})) << output_;
    EXPECT_EQ(out_files(), (std::vector<std::string>{"dot.cur", "plan.cur"})) << output_;
    EXPECT_EQ(size_of((dir_ / "out" / "dot.cur").string()), "32 32\n");  // the icons' size
    EXPECT_EQ(format_of((dir_ / "out" / "plan.cur").string()), "CUR\n");
}

// Cursor themes store their frames as PNG-compressed cursors; a file that is no cursor
// is not written and fails the batch.
TEST_F(MiscCli, PngFramedAnimatedCursorIsReadAndABadCursorFailsTheBatch) {
    ASSERT_TRUE(magick(
        {"-size", "40x40", "xc:none", "-fill", "rgb(0,128,0)", "-draw", "rectangle 0,0 19,39", in("frame.png")}));
    const std::string png = read_bytes(dir_ / "frame.png");
    std::string cursor;
    for (unsigned v : {0u, 2u, 1u}) put16(cursor, v);
    cursor += std::string("\x28\x28\0\0", 4);
    put16(cursor, 3);
    put16(cursor, 4);
    put32(cursor, uint32_t(png.size()));
    put32(cursor, 22);
    cursor += png;
    auto chunk = [](const std::string& id, const std::string& body) {
        std::string out = id;
        put32(out, uint32_t(body.size()));
        return out + body + (body.size() & 1 ? std::string(1, '\0') : "");
    };
    std::string anih(36, '\0');
    anih[0] = 36;
    anih[4] = 2;
    anih[32] = 1;  // frames are cursor files
    const std::string body =
        "ACON" + chunk("anih", anih) + chunk("LIST", "fram" + chunk("icon", cursor) + chunk("icon", cursor));
    std::string riff = "RIFF";
    put32(riff, uint32_t(body.size()));
    write_bytes(dir_ / "busy.ani", riff + body);
    ASSERT_TRUE(batch({"--to", "PNG", in("busy.ani")})) << output_;
    EXPECT_EQ(size_of((dir_ / "out" / "busy.png").string()), "40 40\n");
    EXPECT_EQ(pixel((dir_ / "out" / "busy.png").string(), 5, 20), "0,128,0");
    EXPECT_EQ(run({"identify", "-format", "%[fx:int(p{30,20}.a*255)]", (dir_ / "out" / "busy.png").string()}), "0");

    write_bytes(dir_ / "broken.cur", cursor.substr(0, 60));
    EXPECT_FALSE(batch({"--to", "PNG", in("broken.cur")}));
    EXPECT_EQ(exit_, 1) << output_;
    EXPECT_NE(output_.find("broken.png: not written: it is no cursor"), std::string::npos) << output_;
    EXPECT_NE(output_.find("0 skipped, 1 not written"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "broken.png"));
}

}  // namespace
