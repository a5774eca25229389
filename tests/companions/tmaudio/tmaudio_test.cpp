// toWAV on MP3 (written by lame) and MP2 (written by SoX) files made from SoX sweeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/recording_progress.h"
#include "tmaudio/tmaudio.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

class MpegToWav : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TM_REQUIRE_TOOLS("sox", "soxi", "lame");
        dir_ = fresh_folder("tmaudio");
        // Left channel a sweep, right channel silent: "-l" and "-r" must tell them apart.
        ASSERT_EQ(run_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                            (dir_ / "src.wav").string(), "synth", "2", "sine", "200-2000",
                            "sine", "0", "remix", "1", "2v0"}).status, 0);
        ASSERT_EQ(run_program({"lame", "--quiet", "-b", "128", (dir_ / "src.wav").string(),
                            (dir_ / "song.mp3").string()}).status, 0);
        ASSERT_EQ(run_program({"sox", (dir_ / "src.wav").string(), "-C", "192",
                            (dir_ / "song.mp2").string()}).status, 0);
        ASSERT_EQ(run_program({"lame", "--quiet", "-a", "-b", "64", (dir_ / "src.wav").string(),
                            (dir_ / "mono.mp3").string()}).status, 0);
    }
    static int decode(std::vector<std::string> switches, const fs::path& source, const fs::path& out,
                      tram::ProgressWindow* progress = nullptr) {
        tram::ArgVector args{"Tramorine"};
        for (auto& s : switches) args.push(s);
        args.push("-p");
        args.push(out.string());
        args.push(source.string());
        return tmaudio::toWAV(progress, args.count(), args.argv());
    }
    // Peak level of a mono WAV, from sox's own statistics.
    static double peak(const fs::path& wav) {
        auto s = run_program({"sh", "-c", "sox \"$0\" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'", wav.string()});
        return s.out.empty() ? -1 : std::stod(s.out);
    }
    static fs::path dir_;
};
fs::path MpegToWav::dir_;

struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> switches;
    double rate;
    int channels;
};

TEST_F(MpegToWav, RateAndChannelSettings) {
    const Case cases[] = {
        {"mp3 stereo 32 kHz", "song.mp3", {"-b", "192000", "-s", "32000", "-c"}, 32000, 2},
        {"mp3 mono 44.1 kHz", "song.mp3", {"-b", "192000", "-s", "44100"}, 44100, 1},
        {"mp2 stereo 48 kHz", "song.mp2", {"-b", "320000", "-s", "48000", "-c"}, 48000, 2},
        {"mp2 left only", "song.mp2", {"-b", "128000", "-s", "44100", "-l"}, 44100, 1},
        {"mp3 own rate", "song.mp3", {"-b", "128000", "-s", "0", "-c"}, 44100, 2},
        {"stereo mp3, the source's channels", "song.mp3", {"-s", "0", "-k"}, 44100, 2},
        {"mono mp3, the source's channels", "mono.mp3", {"-s", "0", "-k"}, 44100, 1},
        {"mono mp3 as stereo", "mono.mp3", {"-s", "0", "-c"}, 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = dir_ / (std::string(c.name) + ".wav");
        ASSERT_EQ(decode(c.switches, dir_ / c.source, out), 0) << tmaudio::last_error();
        EXPECT_EQ(soxi("-r", out.string()), c.rate);
        EXPECT_EQ(soxi("-c", out.string()), c.channels);
        EXPECT_EQ(soxi("-b", out.string()), 16);
        // Two seconds, give or take the decoder's delay and a frame of padding.
        EXPECT_NEAR(soxi("-D", out.string()), 2.0, 0.08);
    }
}

// The encoder's delay and padding, recorded in the LAME header, are not part of the sound:
// the WAV holds as many samples as the WAV the MP3 was made from, as mpg123 -w gives.
TEST_F(MpegToWav, DecodingIsGapless) {
    TM_REQUIRE_TOOLS("mpg123");
    fs::path out = dir_ / "gapless.wav", reference = dir_ / "gapless-mpg123.wav";
    ASSERT_EQ(decode({"-s", "0", "-k"}, dir_ / "song.mp3", out), 0) << tmaudio::last_error();
    ASSERT_EQ(run_program({"mpg123", "-q", "-w", reference.string(), (dir_ / "song.mp3").string()}).status, 0);
    EXPECT_EQ(soxi("-s", out.string()), soxi("-s", (dir_ / "src.wav").string()));
    EXPECT_EQ(soxi("-s", out.string()), soxi("-s", reference.string()));
}

TEST_F(MpegToWav, LeftAndRightPickOneChannel) {
    fs::path left = dir_ / "left.wav", right = dir_ / "right.wav";
    ASSERT_EQ(decode({"-s", "44100", "-l"}, dir_ / "song.mp3", left), 0);
    ASSERT_EQ(decode({"-s", "44100", "-r"}, dir_ / "song.mp3", right), 0);
    EXPECT_GT(peak(left), 0.3);
    EXPECT_LT(peak(right), 0.05);
}

TEST_F(MpegToWav, DaletHeaderIsSkippedUpToTheFirstFrame) {
    std::string header(2, '\0');
    header += "MUSICAM";
    header += std::string(1200, '\0');
    header += "DALET title and notes";
    header += std::string(600, ' ');
    write_file(dir_ / "news.snd", header + read_file(dir_ / "song.mp2"));
    fs::path out = dir_ / "news.wav";
    tram::test::RecordingProgress progress;
    ASSERT_EQ(decode({"-s", "44100", "-c"}, dir_ / "news.snd", out, &progress), 0) << tmaudio::last_error();
    EXPECT_NEAR(soxi("-D", out.string()), 2.0, 0.08);
    ASSERT_FALSE(progress.commands.empty());
    EXPECT_EQ(progress.commands.back(), std::make_pair(tram::kCmdFileProgress, 100));
}

// Junk before the first frame that holds frame-like headers (MPEG-2.5, 11025 Hz): two or
// four of them in a row, or a piece of a real stream of that kind. The stream is where the
// longest chain of frames begins, so the junk is neither decoded nor sets the format. A cut
// file still gives the frames it holds.
TEST_F(MpegToWav, JunkBeforeTheFirstFrameIsPassedOver) {
    ASSERT_EQ(run_program({"sox", "-n", "-r", "11025", "-c", "1", (dir_ / "low.wav").string(), "synth", "0.3",
                           "sine", "300"}).status, 0);
    ASSERT_EQ(run_program({"lame", "--quiet", "-t", "-b", "8", (dir_ / "low.wav").string(),
                           (dir_ / "low.mp3").string()}).status, 0);
    const std::string low = read_file(dir_ / "low.mp3");
    ASSERT_GT(low.size(), 400u);
    const std::string fake = std::string("\xFF\xE3\x10\xC4", 4) + std::string(48, '\0');
    std::string tail;
    for (int i = 0; i < 700; ++i) tail += char(i * 37 % 251);
    const struct {
        const char* name;
        std::string junk;
    } cases[] = {
        {"two headers", "not a frame" + fake + fake + tail},
        {"four headers", "not a frame" + fake + fake + fake + fake + tail},
        {"a piece of another stream", low.substr(100, 300) + tail},
    };
    const std::string song = read_file(dir_ / "song.mp3");
    ASSERT_NE(song.substr(0, 3), "ID3");
    fs::path clean = dir_ / "clean.wav", out = dir_ / "junk.wav", cut = dir_ / "cut.wav";
    ASSERT_EQ(decode({"-s", "0", "-c"}, dir_ / "song.mp3", clean), 0) << tmaudio::last_error();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir_ / "junk.mp3", c.junk + song);
        write_file(dir_ / "cut.mp3", c.junk + song.substr(0, song.size() / 2));
        ASSERT_EQ(decode({"-s", "0", "-c"}, dir_ / "junk.mp3", out), 0) << tmaudio::last_error();
        EXPECT_EQ(soxi("-r", out.string()), 44100);
        EXPECT_EQ(soxi("-c", out.string()), 2);
        EXPECT_EQ(soxi("-s", out.string()), soxi("-s", clean.string()));
        ASSERT_EQ(decode({"-s", "0", "-c"}, dir_ / "cut.mp3", cut), 0) << tmaudio::last_error();
        EXPECT_EQ(soxi("-r", cut.string()), 44100);
        EXPECT_NEAR(soxi("-D", cut.string()), 1.0, 0.08);
    }
}

TEST_F(MpegToWav, AFileWithoutFramesWritesNothing) {
    write_file(dir_ / "empty.mp3", std::string(4000, 'x'));
    fs::path out = dir_ / "empty.wav";
    EXPECT_NE(decode({"-s", "44100"}, dir_ / "empty.mp3", out), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(decode({"-s", "44100"}, dir_ / "missing.mp3", out), 0);
    tram::ArgVector noOutput{"Tramorine", "-s", "44100"};
    EXPECT_NE(tmaudio::toWAV(nullptr, noOutput.count(), noOutput.argv()), 0);
    for (auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind(".tramorine", 0), 0u) << entry.path();
}

}  // namespace
