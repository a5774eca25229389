// Whole batches through the driver on the real companions: the sound, MP3, MPEG-audio,
// MOD and text routes in their rows of the dispatch table, checked with soxi and mpg123.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "tests/support/format_numbers.h"
#include "convert/batch/driver.h"
#include "convert/routes/route_sound.h"
#include "scripted_host.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace tram {
namespace {

class SoundBatch : public ::testing::Test {
protected:
    void SetUp() override {
        TM_REQUIRE_TOOLS("sox", "soxi", "mpg123", "lame", "midicsv");
        dir_ = fresh_folder("sound-batch");
        fs::create_directories(dir_ / "out");
        table_ = default_routes();
        register_sound_routes(table_);
        settings_.root.installPath = (fs::path(TM_SOURCE_DIR) / "resources/sound").string();
        settings_.mp3.bitsPerSample = 128;
        settings_.mp3.samplesPerSec = std::bit_cast<uint32_t>(44.1f);
        settings_.wav = {0, 32000, 192000};
        state_.session = &session_;
        ASSERT_TRUE(make_sweep(dir_ / "song.wav", 44100, 2, 2.0));
    }
    // Converts one file with the TargetList showing item index of kind.
    FileOutcome convert(const fs::path& source, TargetKind kind, int index, const std::string& item) {
        state_.selection.paths = {source.string()};
        host_.list = {kind, index, item};
        BatchResult r = convert_batch(state_, settings_, host_, "", (dir_ / "out").string(), table_);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.files.size(), 1u);
        return r.files.empty() ? FileOutcome{} : r.files[0];
    }
    fs::path dir_;
    RouteTable table_;
    BatchState state_;
    Settings settings_;
    SessionOptions session_;
    test::ScriptedHost host_;
};

TEST_F(SoundBatch, WavToMp3) {
    session_.mp3Artist = "Someone";
    FileOutcome o = convert(dir_ / "song.wav", TargetKind::SoundWithMp3, 7, "MP3 - Audio MPEG");
    EXPECT_EQ(o.status, FileStatus::Written) << o.reason;
    EXPECT_EQ(o.target, (dir_ / "out/song.mp3").string());
    ASSERT_EQ(run_program({"mpg123", "-q", "-w", (dir_ / "back.wav").string(), o.target}).status, 0);
    EXPECT_EQ(soxi("-r", (dir_ / "back.wav").string()), 44100);
    EXPECT_NEAR(soxi("-D", (dir_ / "back.wav").string()), 2.0, 0.03);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "song.wav").string()), sound_stats((dir_ / "back.wav").string())), "");
}

TEST_F(SoundBatch, WavToAnotherSoundFormat) {
    FileOutcome o = convert(dir_ / "song.wav", TargetKind::SoundWithMp3, 3, "AU - SUN/NeXT/DEC audio file");
    EXPECT_EQ(o.status, FileStatus::Written) << o.reason;
    EXPECT_EQ(soxi("-r", (dir_ / "out/song.au").string()), 44100);
    EXPECT_EQ(soxi("-c", (dir_ / "out/song.au").string()), 2);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "song.wav").string()), sound_stats((dir_ / "out/song.au").string())), "");
}

TEST_F(SoundBatch, Mp3ToWavWithTheWavSettings) {
    ASSERT_EQ(run_program({"lame", "--quiet", (dir_ / "song.wav").string(), (dir_ / "tune.mp3").string()}).status, 0);
    FileOutcome o = convert(dir_ / "tune.mp3", TargetKind::WavOnly, 0, "WAV - Windows PCM");
    EXPECT_EQ(o.status, FileStatus::Written) << o.reason;
    fs::path wav = dir_ / "out/tune.wav";
    EXPECT_EQ(soxi("-r", wav.string()), 32000);
    EXPECT_EQ(soxi("-c", wav.string()), 2) << "no channel choice: the stereo source's two channels";
    EXPECT_EQ(same_signal(sound_stats((dir_ / "song.wav").string()), sound_stats(wav.string())), "");
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(SoundBatch, ModToMidi) {
    // The smallest module libxmp reads: 31 empty samples, one order, one pattern with a note.
    std::string mod(20, '\0');
    for (int i = 0; i < 31; ++i) mod += std::string(22, '\0') + std::string("\0\0\0\x40\0\0\0\x01", 8);
    mod += std::string("\x01\x7f", 2) + std::string(128, '\0') + "M.K.";
    std::string pattern(64 * 16, '\0');
    pattern[0] = 0x01;  // period 428 (C-2), no sample
    pattern[1] = static_cast<char>(0xAC);
    write_file(dir_ / "tune.mod", mod + pattern);
    FileOutcome o = convert(dir_ / "tune.mod", TargetKind::MidiOnly, 0, "MID - MIDI");
    EXPECT_EQ(o.status, FileStatus::Written) << o.reason;
    std::string csv = run_program({"midicsv", (dir_ / "out/tune.mid").string()}).out;
    EXPECT_NE(csv.find("Note_on_c, 0, 60"), std::string::npos) << csv;
}

// The content decides: an 8SVX sound named like an ILBM picture goes the sound route.
TEST_F(SoundBatch, An8svxSoundNamedIffIsASound) {
    const fs::path iff = dir_ / "voice.iff";
    ASSERT_EQ(
        run_program({"sox", (dir_ / "song.wav").string(), "-r", "8000", "-c", "1", "-t", "8svx", iff.string()}).status,
        0);
    FileOutcome o = convert(iff, TargetKind::Sound, 20, "WAV - Windows PCM");
    EXPECT_EQ(o.status, FileStatus::Written) << o.reason;
    EXPECT_EQ(o.target, (dir_ / "out/voice.wav").string());
    EXPECT_EQ(soxi("-r", o.target), 8000);
    EXPECT_NEAR(soxi("-D", o.target), 2.0, 0.03);
}

TEST_F(SoundBatch, TextToUnix) {
    write_file(dir_ / "notes.txt", "a\r\nb\rc\n");
    state_.targetCode = FormatCode(191);  // the TargetList holds the text targets
    FileOutcome o = convert(dir_ / "notes.txt", TargetKind::Text, 2, "TXT - Unix format");
    EXPECT_EQ(o.status, FileStatus::Written) << o.reason;
    EXPECT_EQ(read_file(dir_ / "out/notes.txt"), "a\nb\nc\n");
}

TEST_F(SoundBatch, AnUnreadableSoundIsReportedAndTheBatchGoesOn) {
    write_file(dir_ / "bad.wav", "RIFF");
    state_.selection.paths = {(dir_ / "bad.wav").string(), (dir_ / "song.wav").string()};
    host_.list = {TargetKind::SoundWithMp3, 21, "WAV - Windows PCM"};
    fs::create_directories(dir_ / "wavs");
    BatchResult r = convert_batch(state_, settings_, host_, "", (dir_ / "wavs").string(), table_);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
    // SoX's own words, naming the file.
    EXPECT_NE(r.files[0].reason.find("bad.wav': WAVE header not found"), std::string::npos) << r.files[0].reason;
    EXPECT_EQ(r.files[1].status, FileStatus::Written);
    EXPECT_FALSE(fs::exists(dir_ / "wavs/bad.wav"));
}

}  // namespace
}  // namespace tram
