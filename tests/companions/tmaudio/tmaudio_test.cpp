// MPEG audio to WAV on MP3 (written by lame) and MP2 (written by SoX) files made from SoX sweeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/recording_progress.h"
#include "tests/support/written.h"
#include "tmaudio/tmaudio.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

using Ch = tmaudio::Channels;
using tram::test::written;

class MpegToWav : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TM_REQUIRE_TOOLS("sox", "soxi", "lame");
        dir_ = fresh_folder("tmaudio");
        // Left channel a sweep, right channel silent: "-l" and "-r" must tell them apart.
        ASSERT_EQ(run_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", (dir_ / "src.wav").string(), "synth",
                               "2", "sine", "200-2000", "sine", "0", "remix", "1", "2v0"})
                      .status,
                  0);
        ASSERT_EQ(
            run_program({"lame", "--quiet", "-b", "128", (dir_ / "src.wav").string(), (dir_ / "song.mp3").string()})
                .status,
            0);
        ASSERT_EQ(run_program({"sox", (dir_ / "src.wav").string(), "-C", "192", (dir_ / "song.mp2").string()}).status,
                  0);
        ASSERT_EQ(run_program(
                      {"lame", "--quiet", "-a", "-b", "64", (dir_ / "src.wav").string(), (dir_ / "mono.mp3").string()})
                      .status,
                  0);
    }
    static tram::WriteResult decode(long rate, Ch channels, const fs::path& source, const fs::path& out,
                                    tram::ProgressWindow* progress = nullptr) {
        return tmaudio::mpeg_audio_to_wav({source.string(), out.string(), rate, channels}, progress);
    }
    // Peak level of a mono WAV, from sox's own statistics.
    static double peak(const fs::path& wav) {
        auto s =
            run_program({"sh", "-c", "sox \"$0\" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'", wav.string()});
        return s.out.empty() ? -1 : std::stod(s.out);
    }
    static fs::path dir_;
};
fs::path MpegToWav::dir_;

struct Case {
    const char* name;
    const char* source;
    long askedRate;
    Ch asked;
    double rate;
    int channels;
};

TEST_F(MpegToWav, RateAndChannelSettings) {
    const Case cases[] = {
        {"mp3 stereo 32 kHz", "song.mp3", 32000, Ch::Stereo, 32000, 2},
        {"mp3 mono 44.1 kHz", "song.mp3", 44100, Ch::Mix, 44100, 1},
        {"mp2 stereo 48 kHz", "song.mp2", 48000, Ch::Stereo, 48000, 2},
        {"mp2 left only", "song.mp2", 44100, Ch::Left, 44100, 1},
        {"mp3 own rate", "song.mp3", 0, Ch::Stereo, 44100, 2},
        {"stereo mp3, the source's channels", "song.mp3", 0, Ch::Source, 44100, 2},
        {"mono mp3, the source's channels", "mono.mp3", 0, Ch::Source, 44100, 1},
        {"mono mp3 as stereo", "mono.mp3", 0, Ch::Stereo, 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = dir_ / (std::string(c.name) + ".wav");
        ASSERT_TRUE(written(decode(c.askedRate, c.asked, dir_ / c.source, out)));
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
    ASSERT_TRUE(written(decode(0, Ch::Source, dir_ / "song.mp3", out)));
    ASSERT_EQ(run_program({"mpg123", "-q", "-w", reference.string(), (dir_ / "song.mp3").string()}).status, 0);
    EXPECT_EQ(soxi("-s", out.string()), soxi("-s", (dir_ / "src.wav").string()));
    EXPECT_EQ(soxi("-s", out.string()), soxi("-s", reference.string()));
}

TEST_F(MpegToWav, LeftAndRightPickOneChannel) {
    fs::path left = dir_ / "left.wav", right = dir_ / "right.wav";
    ASSERT_TRUE(written(decode(44100, Ch::Left, dir_ / "song.mp3", left)));
    ASSERT_TRUE(written(decode(44100, Ch::Right, dir_ / "song.mp3", right)));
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
    ASSERT_TRUE(written(decode(44100, Ch::Stereo, dir_ / "news.snd", out, &progress)));
    EXPECT_NEAR(soxi("-D", out.string()), 2.0, 0.08);
    ASSERT_FALSE(progress.commands.empty());
    EXPECT_EQ(progress.commands.back(), std::make_pair(tram::kCmdFileProgress, 100));
}

// Junk before the first frame that holds frame-like headers (MPEG-2.5, 11025 Hz): two or
// four of them in a row, or a piece of a real stream of that kind. The stream is where the
// longest chain of frames begins, so the junk is neither decoded nor sets the format. A cut
// file still gives the frames it holds.
TEST_F(MpegToWav, JunkBeforeTheFirstFrameIsPassedOver) {
    ASSERT_EQ(
        run_program({"sox", "-n", "-r", "11025", "-c", "1", (dir_ / "low.wav").string(), "synth", "0.3", "sine", "300"})
            .status,
        0);
    ASSERT_EQ(
        run_program({"lame", "--quiet", "-t", "-b", "8", (dir_ / "low.wav").string(), (dir_ / "low.mp3").string()})
            .status,
        0);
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
    ASSERT_TRUE(written(decode(0, Ch::Stereo, dir_ / "song.mp3", clean)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir_ / "junk.mp3", c.junk + song);
        write_file(dir_ / "cut.mp3", c.junk + song.substr(0, song.size() / 2));
        ASSERT_TRUE(written(decode(0, Ch::Stereo, dir_ / "junk.mp3", out)));
        EXPECT_EQ(soxi("-r", out.string()), 44100);
        EXPECT_EQ(soxi("-c", out.string()), 2);
        EXPECT_EQ(soxi("-s", out.string()), soxi("-s", clean.string()));
        ASSERT_TRUE(written(decode(0, Ch::Stereo, dir_ / "cut.mp3", cut)));
        EXPECT_EQ(soxi("-r", cut.string()), 44100);
        EXPECT_NEAR(soxi("-D", cut.string()), 1.0, 0.08);
    }
}

TEST_F(MpegToWav, AFileWithoutFramesWritesNothing) {
    write_file(dir_ / "empty.mp3", std::string(4000, 'x'));
    fs::path out = dir_ / "empty.wav";
    EXPECT_FALSE(decode(44100, Ch::Mix, dir_ / "empty.mp3", out).ok);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(decode(44100, Ch::Mix, dir_ / "missing.mp3", out).ok);
    const tram::WriteResult noTarget =
        tmaudio::mpeg_audio_to_wav({(dir_ / "song.mp3").string(), "", 0, Ch::Mix}, nullptr);
    EXPECT_FALSE(noTarget.ok);
    EXPECT_NE(noTarget.error, "");
    for (auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind(".tramorine", 0), 0u) << entry.path();
}

}  // namespace
