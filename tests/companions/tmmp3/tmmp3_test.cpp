// Operation 1 of Tmmp3 on sweeps and tones written by SoX, decoded back by mpg123.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <filesystem>

#include "tests/support/recording_progress.h"
#include "tmmp3/tmmp3.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

tmmp3::Mp3Request mp3_request(const fs::path& source, const fs::path& target, int bitrate = 128, double khz = 0) {
    tmmp3::Mp3Request r;
    r.source = source;
    r.target = target;
    r.bitrate = bitrate;
    r.outRateKhz = khz;
    return r;
}

struct Decoded {
    double rate = -1, channels = -1, frames = -1;
    tram::test::SoundStats stats;  // of the decoded sound, to compare with the source's
};

// mpg123 itself decodes the MP3; soxi reads the WAV it wrote.
Decoded decode_with_mpg123(const fs::path& mp3) {
    fs::path wav = mp3.string() + ".decoded.wav";
    Decoded d;
    if (run_program({"mpg123", "-q", "-w", wav.string(), mp3.string()}).status != 0) return d;
    d.rate = soxi("-r", wav.string());
    d.channels = soxi("-c", wav.string());
    d.frames = soxi("-s", wav.string());
    d.stats = sound_stats(wav.string());
    return d;
}

struct Tags {
    std::string title, artist, album, comment;
};

std::string field(const mpg123_string* s) { return s && s->p ? std::string(s->p) : ""; }
std::string field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// The ID3 version 1 and version 2 tags as libmpg123 reads them.
std::pair<Tags, Tags> read_tags(const fs::path& mp3) {
    std::pair<Tags, Tags> tags;
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (mpg123_open(h, mp3.c_str()) == MPG123_OK) {
        mpg123_scan(h);
        mpg123_id3v1* v1 = nullptr;
        mpg123_id3v2* v2 = nullptr;
        if (mpg123_id3(h, &v1, &v2) == MPG123_OK) {
            if (v1)
                tags.first = {field(v1->title, 30), field(v1->artist, 30), field(v1->album, 30),
                              field(v1->comment, 30)};
            if (v2) tags.second = {field(v2->title), field(v2->artist), field(v2->album), field(v2->comment)};
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return tags;
}

class Mp3Encode : public ::testing::Test {
protected:
    void SetUp() override {
        TM_REQUIRE_TOOLS("sox", "soxi", "mpg123");
        dir_ = fresh_folder("tmmp3");
        ASSERT_TRUE(make_sweep(dir_ / "sweep.wav", 44100, 2, 3.0));
    }
    fs::path dir_;
};

TEST_F(Mp3Encode, AllSwitchesAndTags) {
    fs::path target = dir_ / "all.mp3";
    tmmp3::Mp3Request r = mp3_request(dir_ / "sweep.wav", target, 96, 22.05);
    r.disableTag = r.highQuality = r.mono = true;
    r.title = "A title";
    r.artist = "An artist";
    r.album = "An album";
    r.comment = "A comment";
    tram::test::RecordingProgress bar;
    const tmmp3::Mp3Result written = tmmp3::encode(r, &bar);
    ASSERT_TRUE(written) << written.error;
    Decoded d = decode_with_mpg123(target);
    EXPECT_EQ(d.rate, 22050);
    EXPECT_EQ(d.channels, 1);
    // Without the LAME tag the decoder keeps the encoder's delay and padding.
    EXPECT_NEAR(d.frames, 3 * 22050, 2 * 1152);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "sweep.wav").string()), d.stats), "");
    auto [v1, v2] = read_tags(target);
    EXPECT_EQ(v1.title, "A title");
    EXPECT_EQ(v1.artist, "An artist");
    EXPECT_EQ(v1.album, "An album");
    EXPECT_EQ(v1.comment, "A comment");
    ASSERT_FALSE(bar.commands.empty());
    EXPECT_EQ(bar.commands.back(), std::make_pair(tram::kCmdFileProgress, 100));
}

TEST_F(Mp3Encode, DefaultsKeepRateAndChannelsAndTheLameTagMakesItGapless) {
    fs::path target = dir_ / "plain.mp3";
    const tmmp3::Mp3Result written = tmmp3::encode(mp3_request(dir_ / "sweep.wav", target, 128, 44.1));
    ASSERT_TRUE(written) << written.error;
    Decoded d = decode_with_mpg123(target);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(d.frames, 3 * 44100, 1152);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "sweep.wav").string()), d.stats), "");
    // 128 kbit/s for 3 s.
    EXPECT_NEAR(static_cast<double>(fs::file_size(target)), 128000 / 8 * 3, 2000);
    auto [v1, v2] = read_tags(target);
    EXPECT_EQ(v1.title, "");
}

TEST_F(Mp3Encode, FailureReturnsZeroAndWritesNothing) {
    fs::path target = dir_ / "none.mp3";
    write_file(dir_ / "text.wav", "this is not a sound");
    const tmmp3::Mp3Result notWav = tmmp3::encode(mp3_request(dir_ / "text.wav", target));
    EXPECT_FALSE(notWav);
    EXPECT_EQ(notWav.error, "mp3: not a RIFF WAVE file: " + (dir_ / "text.wav").string());
    for (const tmmp3::Mp3Request& r : {mp3_request(dir_ / "gone.wav", target), mp3_request(dir_ / "sweep.wav", "")}) {
        const tmmp3::Mp3Result failed = tmmp3::encode(r);
        EXPECT_FALSE(failed) << r.source;
        EXPECT_NE(failed.error, "") << r.source;
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(Mp3Encode, ADataSizeLeftOpenByAStreamingWriterRunsToTheEnd) {
    std::string wav = read_file(dir_ / "sweep.wav");
    auto data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    wav.replace(data + 4, 4, "\xff\xff\xff\xff");
    write_file(dir_ / "stream.wav", wav);
    fs::path target = dir_ / "stream.mp3";
    const tmmp3::Mp3Result written = tmmp3::encode(mp3_request((dir_ / "stream.wav"), target, 128));
    ASSERT_TRUE(written) << written.error;
    Decoded d = decode_with_mpg123(target);
    EXPECT_NEAR(d.frames, 3 * 44100, 1152);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "sweep.wav").string()), d.stats), "");
}

TEST_F(Mp3Encode, EightBitMonoSourcesEncodeToo) {
    ASSERT_EQ(
        run_program({"sox", (dir_ / "sweep.wav").string(), "-b", "8", "-c", "1", (dir_ / "mono8.wav").string()}).status,
        0);
    fs::path target = dir_ / "mono8.mp3";
    const tmmp3::Mp3Result written = tmmp3::encode(mp3_request((dir_ / "mono8.wav"), target, 64));
    ASSERT_TRUE(written) << written.error;
    Decoded d = decode_with_mpg123(target);
    EXPECT_EQ(d.channels, 1);
    EXPECT_NEAR(d.frames, 3 * 44100, 1152);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "mono8.wav").string()), d.stats), "");
}

// Telephone sound as real files carry it: 8 kHz mono, mu-law or A-law coded. FFmpeg decodes
// it for the encoder; the MP3 carries the same tone. A coding FFmpeg does not know is refused
// and nothing is written, no work file left.
TEST_F(Mp3Encode, CompandedWavsAreDecodedFirst) {
    for (const char* coding : {"u-law", "a-law"}) {
        SCOPED_TRACE(coding);
        const fs::path source = dir_ / (std::string(coding) + ".wav"), target = dir_ / (std::string(coding) + ".mp3");
        ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-c", "1", "-e", coding, source.string(), "synth", "2",
                               "sine", "440", "gain", "-3"})
                      .status,
                  0);
        const tmmp3::Mp3Result written = tmmp3::encode(mp3_request(source, target, 32));
        ASSERT_TRUE(written) << written.error;
        Decoded d = decode_with_mpg123(target);
        EXPECT_EQ(d.rate, 8000);
        EXPECT_EQ(d.channels, 1);
        EXPECT_NEAR(d.frames, 2 * 8000, 576);
        EXPECT_EQ(same_signal(sound_stats(source.string()), d.stats), "");
    }
    std::string odd = read_file(dir_ / "u-law.wav");
    odd[20] = '\x34';  // format tag 0x1234
    odd[21] = '\x12';
    write_file(dir_ / "odd.wav", odd);
    const fs::path target = dir_ / "odd.mp3";
    const tmmp3::Mp3Result refused = tmmp3::encode(mp3_request(dir_ / "odd.wav", target));
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("mp3: this WAV's coding cannot be decoded"), std::string::npos) << refused.error;
    EXPECT_FALSE(fs::exists(target));
    const char* tmp = std::getenv("TMPDIR");
    for (const auto& e : fs::directory_iterator(tmp && *tmp ? tmp : "/tmp"))
        EXPECT_NE(e.path().filename().string().rfind("tmmp3-", 0), 0u) << e.path();
}

}  // namespace
