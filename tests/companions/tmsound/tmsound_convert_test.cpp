// Operation 1 on a sine sweep written by SoX: to every sound target and back to WAV,
// each file checked by soxi (or, without a header, by its size).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tmsound/tmsound.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

// Why the conversion failed ("failed: " and the reason), "" once written.
std::string convert_failure(const fs::path& source, const fs::path& target) {
    const tmsound::SoundResult r = tmsound::convert_sound({source, target});
    return r ? "" : "failed: " + r.error;
}

struct TargetCase {
    const char* ext;
    double rate;  // what the target holds
    int channels;
    int headerlessBytes;  // bytes per sample when the file has no header, else 0
    int slack = 32;       // frames a format may add to fill its blocks
};

// Source: 1 s, 44100 Hz, stereo. Handlers with limits convert; headerless files keep the
// source's rate and channels (their readers must be told them).
const TargetCase kTargets[] = {
    {"8svx", 44100, 2, 0}, {"aiff", 44100, 2, 0}, {"al", 44100, 2, 1},   {"au", 44100, 2, 0},
    {"cdr", 44100, 2, 0},  {"hcom", 22050, 1, 0}, {"maud", 44100, 2, 0}, {"raw", 44100, 2, 2},
    {"sb", 44100, 2, 1},   {"sf", 44100, 2, 0},   {"smp", 44100, 1, 0},  {"snd", 44100, 2, 1},
    {"sndr", 44100, 1, 0}, {"sndt", 44100, 1, 0}, {"sw", 44100, 2, 2},   {"txw", 50000, 1, 0, 256},
    {"ub", 44100, 2, 1},   {"ul", 44100, 2, 1},   {"uw", 44100, 2, 2},   {"voc", 44100, 2, 0},
    {"wav", 44100, 2, 0},  {"wve", 8000, 1, 0},
};

// How sox reads a headerless target, told its layout.
std::vector<std::string> headerless_type(const std::string& ext) {
    if (ext == "raw") return {"-t", "raw", "-e", "signed", "-b", "16"};
    return {"-t", ext == "snd" ? "ub" : ext};
}

class SoundTargets : public ::testing::TestWithParam<TargetCase> {
protected:
    static void SetUpTestSuite() {
        TM_REQUIRE_TOOLS("sox", "soxi");
        dir_ = fresh_folder("tmsound-targets");
        ASSERT_TRUE(make_sweep(dir_ / "sweep.wav", 44100, 2, 1.0));
    }
    static fs::path dir_;
};
fs::path SoundTargets::dir_;

TEST_P(SoundTargets, WritesTheTargetAndReadsItBack) {
    const TargetCase& c = GetParam();
    fs::path target = dir_ / (std::string("out.") + c.ext);
    fs::path back = dir_ / (std::string("back-") + c.ext + ".wav");
    std::string source = (dir_ / "sweep.wav").string();
    ASSERT_EQ(convert_failure(source, target), "");
    ASSERT_TRUE(fs::exists(target));

    if (c.headerlessBytes) {
        EXPECT_NEAR(static_cast<double>(fs::file_size(target)), c.rate * c.channels * c.headerlessBytes,
                    c.channels * c.headerlessBytes * 2.0);
        std::vector<std::string> sox{"sox"};
        for (const std::string& a : headerless_type(c.ext)) sox.push_back(a);
        for (const std::string& a : {std::string("-r"), std::to_string(int(c.rate)), std::string("-c"),
                                     std::to_string(c.channels), target.string(), back.string()})
            sox.push_back(a);
        ASSERT_EQ(run_program(sox).status, 0) << c.ext;
    } else {
        EXPECT_EQ(soxi("-r", target.string()), c.rate);
        EXPECT_EQ(soxi("-c", target.string()), c.channels);
        ASSERT_EQ(convert_failure(target, back), "");
    }
    EXPECT_EQ(soxi("-r", back.string()), c.rate);
    EXPECT_EQ(soxi("-c", back.string()), c.channels);
    // One second, within the padding of the target's own blocks.
    EXPECT_NEAR(soxi("-s", back.string()), c.rate, c.slack) << c.ext;
    // And the sweep itself, not silence or noise of that length.
    EXPECT_EQ(same_signal(sound_stats(source), sound_stats(back.string())), "") << c.ext;
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, SoundTargets, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.ext); });

TEST(SoundConvert, TheRequestNeedsBothPaths) {
    TM_REQUIRE_TOOLS("sox", "soxi");
    fs::path dir = fresh_folder("tmsound-request");
    ASSERT_TRUE(make_sweep(dir / "a.wav", 22050, 1, 0.5));
    ASSERT_EQ(convert_failure(dir / "a.wav", dir / "a.au"), "");
    EXPECT_EQ(soxi("-r", (dir / "a.au").string()), 22050);
    const tmsound::SoundResult noTarget = tmsound::convert_sound({(dir / "a.wav").string(), ""});
    EXPECT_FALSE(noTarget);
    EXPECT_NE(noTarget.error, "");
}

TEST(SoundConvert, AFailureLeavesNoTargetAndKeepsAnOldOne) {
    fs::path dir = fresh_folder("tmsound-fail");
    write_file(dir / "broken.wav", "RIFF....WAVEjunk");
    const std::string why = convert_failure(dir / "broken.wav", dir / "new.au");
    EXPECT_NE(why.find("broken.wav': WAVE chunk fmt not found"), std::string::npos) << why;
    write_file(dir / "old.au", "keep me");
    EXPECT_NE(convert_failure((dir / "broken.wav"), (dir / "old.au")), "");
    EXPECT_FALSE(fs::exists(dir / "new.au"));
    EXPECT_EQ(read_file(dir / "old.au"), "keep me");
    // Nothing but the two files of the test stays in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(SoundConvert, AnUnknownTargetExtensionIsRefused) {
    TM_REQUIRE_TOOLS("sox");
    fs::path dir = fresh_folder("tmsound-unknown");
    ASSERT_TRUE(make_sweep(dir / "a.wav", 8000, 1, 0.1));
    EXPECT_NE(convert_failure((dir / "a.wav"), (dir / "a.xyz")), "");
    EXPECT_FALSE(fs::exists(dir / "a.xyz"));
}

TEST(SoundConvert, AMonoTelephoneSoundBecomesCdAudio) {
    TM_REQUIRE_TOOLS("sox", "soxi");
    fs::path dir = fresh_folder("tmsound-cdr");
    ASSERT_TRUE(make_sweep(dir / "phone.wav", 8000, 1, 1.0));
    ASSERT_EQ(convert_failure((dir / "phone.wav"), (dir / "phone.cdr")), "");
    EXPECT_EQ(soxi("-r", (dir / "phone.cdr").string()), 44100);
    EXPECT_EQ(soxi("-c", (dir / "phone.cdr").string()), 2);
    EXPECT_NEAR(soxi("-s", (dir / "phone.cdr").string()), 44100, 588);  // CD sectors of 588 frames
}

TEST(SoundConvert, AnSndSourceWithASunHeaderIsReadByItsHeader) {
    TM_REQUIRE_TOOLS("sox", "soxi");
    fs::path dir = fresh_folder("tmsound-sun");
    ASSERT_TRUE(make_sweep(dir / "a.wav", 22050, 2, 0.5));
    // SoX itself writes ".snd" as a Sun/NeXT file.
    ASSERT_EQ(run_program({"sox", (dir / "a.wav").string(), "-t", "au", (dir / "sun.snd").string()}).status, 0);
    ASSERT_EQ(convert_failure((dir / "sun.snd"), (dir / "back.wav")), "");
    EXPECT_EQ(soxi("-r", (dir / "back.wav").string()), 22050);
    EXPECT_EQ(soxi("-c", (dir / "back.wav").string()), 2);
    EXPECT_EQ(soxi("-s", (dir / "back.wav").string()), 11025);
}

TEST(SoundConvert, AnAifcNameCountsAsAiff) {
    TM_REQUIRE_TOOLS("sox", "soxi");
    fs::path dir = fresh_folder("tmsound-aifc");
    ASSERT_TRUE(make_sweep(dir / "a.wav", 8000, 1, 0.1));
    ASSERT_EQ(convert_failure((dir / "a.wav"), (dir / "a.AIFC")), "");
    EXPECT_EQ(run_program({"soxi", "-t", (dir / "a.AIFC").string()}).out, "aiff\n");
}

// AIFC compressions that SoX does not decode go through FFmpeg's decoders: the samples
// are the ones ffmpeg itself decodes. A cut file gives what it holds; a broken one fails
// and leaves neither target nor work file.
TEST(SoundConvert, AifcWithALawOrMuLawIsDecoded) {
    TM_REQUIRE_TOOLS("sox", "soxi", "ffmpeg");
    fs::path dir = fresh_folder("tmsound-aifc-law");
    for (const char* codec : {"pcm_alaw", "pcm_mulaw"}) {
        SCOPED_TRACE(codec);
        const fs::path aifc = dir / (std::string(codec) + ".aifc");
        ASSERT_EQ(run_program({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=8000:duration=1.5", "-c:a", codec, "-f", "aiff",
                               aifc.string()})
                      .status,
                  0);
        ASSERT_NE(run_program({"soxi", aifc.string()}).status, 0) << "SoX reads it itself";
        const fs::path wav = dir / "law.wav", au = dir / "law.au";
        ASSERT_EQ(convert_failure(aifc, wav), "");
        EXPECT_EQ(soxi("-r", wav.string()), 8000);
        EXPECT_EQ(soxi("-s", wav.string()), 12000);
        const auto reference = run_program({"ffmpeg", "-loglevel", "error", "-i", aifc.string(), "-f", "s16le", "-"});
        EXPECT_EQ(read_file(wav).substr(44), reference.out);
        ASSERT_EQ(convert_failure(aifc, au), "");
        EXPECT_EQ(soxi("-s", au.string()), 12000);

        const std::string whole = read_file(aifc);
        write_file(dir / "cut.aifc", whole.substr(0, whole.size() / 2));
        ASSERT_EQ(convert_failure((dir / "cut.aifc"), (dir / "cut.wav")), "");
        EXPECT_NEAR(soxi("-D", (dir / "cut.wav").string()), 0.75, 0.05);
    }
    std::string broken = read_file(dir / "pcm_alaw.aifc").substr(0, 40);
    for (size_t i = 24; i < broken.size(); ++i) broken[i] = '\xFF';
    write_file(dir / "broken.aifc", broken);
    const tmsound::SoundResult unreadable = tmsound::convert_sound({dir / "broken.aifc", dir / "broken.wav"});
    EXPECT_FALSE(unreadable);
    EXPECT_NE(unreadable.error, "");
    EXPECT_FALSE(fs::exists(dir / "broken.wav"));
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind(".tramorine", 0), 0u) << e.path();
}

}  // namespace
