// Tmmpegd: MPEG films made by the ffmpeg program, decoded to "Tramorine%04d.ppm" frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "av_probe.h"
#include "tests/support/files.h"
#include "tests/support/recording_progress.h"
#include "tmmpegd/tmmpegd.h"

namespace fs = std::filesystem;

namespace {

using avtest::fresh_folder;

// A film of frames pictures of a test pattern.
fs::path make_film(const fs::path& path, const std::string& codec, int frames, const std::string& size = "96x64") {
    EXPECT_TRUE(avtest::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25", "-frames:v",
                                    std::to_string(frames), "-c:v", codec, path.string()}));
    return path;
}

std::vector<std::string> ppms_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& name : avtest::files_in(dir))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ppm") out.push_back(name);
    return out;
}

}  // namespace

TEST(Tmmpegd, FilmsDecodeToNumberedP6Frames) {
    struct Case {
        const char* file;
        const char* codec;
        int frames;
        const char* size;
        int w, h;
    };
    const Case cases[] = {
        {"film.mpg", "mpeg2video", 12, "96x64", 96, 64},
        {"film.mpeg", "mpeg1video", 7, "80x48", 80, 48},
        {"film.m1v", "mpeg1video", 5, "64x32", 64, 32},
        {"film.m2v", "mpeg2video", 10, "128x96", 128, 96},
    };
    for (const auto& c : cases) {
        fs::path src = fresh_folder("tmmpegd-src");
        fs::path out = fresh_folder("tmmpegd-out");
        fs::path film = make_film(src / c.file, c.codec, c.frames, c.size);
        tram::test::RecordingProgress progress;
        int n = tmmpegd::mpeg_to_frames(film.string(), out.string(), &progress).count;
        EXPECT_EQ(n, c.frames) << c.file;
        std::vector<std::string> frames = ppms_in(out);
        ASSERT_EQ(static_cast<int>(frames.size()), c.frames) << c.file;
        for (int i = 0; i < c.frames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Tramorine%04d.ppm", i);
            EXPECT_EQ(frames[static_cast<size_t>(i)], name);
            EXPECT_EQ(avtest::ppm_size(out / name), std::make_pair(c.w, c.h)) << c.file << " " << name;
        }
        EXPECT_EQ(avtest::files_in(out).size(), frames.size()) << "no temporary left";
        // The pictures the ffmpeg program decodes from the film, in order.
        const auto reference = avtest::decoded_pictures(film.string(), src / "decoded");
        ASSERT_EQ(static_cast<int>(reference.size()), c.frames) << c.file;
        for (int i = 0; i < c.frames; ++i) {
            const double psnr =
                avtest::psnr_db(reference[size_t(i)], avtest::read_ppm((out / frames[size_t(i)]).string()));
            EXPECT_GT(psnr, 35.0) << c.file << " " << frames[size_t(i)];
        }
        // Progress: command 40 only, percentages rising to 100.
        ASSERT_FALSE(progress.commands.empty());
        int last = -1;
        for (auto [id, value] : progress.commands) {
            EXPECT_EQ(id, tram::kCmdFileProgress);
            EXPECT_GE(value, last);
            EXPECT_LE(value, 100);
            last = value;
        }
        EXPECT_EQ(last, 100);
    }
}

TEST(Tmmpegd, TheFramesGoToTheFolderGivenWithoutAWindow) {
    fs::path src = fresh_folder("tmmpegd-src2");
    fs::path out = fresh_folder("tmmpegd-out2");
    fs::path film = make_film(src / "a.mpg", "mpeg1video", 3);
    EXPECT_EQ(tmmpegd::mpeg_to_frames(film.string(), out.string(), nullptr).count, 3);
    EXPECT_EQ(ppms_in(out).size(), 3u);
    EXPECT_EQ(ppms_in(src).size(), 0u);
}

TEST(Tmmpegd, NothingToDecodeWritesNothing) {
    fs::path src = fresh_folder("tmmpegd-bad");
    fs::path out = fresh_folder("tmmpegd-badout");
    // A program stream with sound only: a film of 0 frames.
    fs::path sound = src / "sound.mpg";
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "mp2", "-f", "mpeg", sound.string()}));
    // Bytes that are no film at all, and a film that is not MPEG video.
    fs::path junk = src / "junk.mpg";
    std::ofstream(junk, std::ios::binary) << std::string(4096, '\x5a');
    fs::path empty = src / "empty.m2v";
    std::ofstream(empty, std::ios::binary).flush();
    fs::path other = src / "other.mpg";
    ASSERT_TRUE(avtest::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "3", "-c:v",
                                    "mjpeg", "-f", "avi", other.string()}));
    for (const fs::path& p : {sound, junk, empty, other, src / "missing.mpg"}) {
        tram::test::RecordingProgress progress;
        const tram::CountResult r = tmmpegd::mpeg_to_frames(p.string(), out.string(), &progress);
        EXPECT_EQ(r.count, 0) << p;
        EXPECT_NE(r.error, "") << p;
        EXPECT_TRUE(avtest::files_in(out).empty()) << p;
    }
}

TEST(Tmmpegd, ACutFilmGivesTheFramesBeforeTheCut) {
    fs::path src = fresh_folder("tmmpegd-cut");
    fs::path out = fresh_folder("tmmpegd-cutout");
    fs::path film = make_film(src / "whole.mpg", "mpeg2video", 20);
    std::string bytes = tram::test::read_file(film);
    fs::path cut = src / "cut.mpg";
    tram::test::write_file(cut, bytes.substr(0, bytes.size() / 2));
    int n = tmmpegd::mpeg_to_frames(cut.string(), out.string(), nullptr).count;
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 20);
    EXPECT_EQ(static_cast<int>(ppms_in(out).size()), n);
    for (const auto& name : ppms_in(out)) EXPECT_EQ(avtest::ppm_size(out / name), std::make_pair(96, 64));
}
