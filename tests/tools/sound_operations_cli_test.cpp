// Loudness, resampling, channels and silence trimming through tramorine-batch: the written
// files measured again by FFmpeg's EBU R128 meter and by soxi, the report read with jq.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

struct Meter {
    double lufs = NAN, truePeak = NAN;
};

// FFmpeg's ebur128 filter: integrated loudness and true peak of the whole file.
Meter measure(const std::string& path) {
    ProgramRun r =
        run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-"});
    Meter m;
    std::smatch hit;
    const std::string& text = r.err;
    const size_t summary = text.rfind("Summary:");
    if (summary == std::string::npos) return m;
    const std::string tail = text.substr(summary);
    if (std::regex_search(tail, hit, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) m.lufs = std::stod(hit[1]);
    if (std::regex_search(tail, hit, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)"))) m.truePeak = std::stod(hit[1]);
    return m;
}

class SoundOperations : public TempFolder {
protected:
    SoundOperations() : TempFolder("sound-ops") {}
    void SetUp() override {
        TempFolder::SetUp();
        for (const char* tool : {"sox", "soxi", "ffmpeg", "jq", "lame"})
            if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
    // A sound made by sox: "-n" then the format options, the file, then the effects.
    std::string sound(const std::string& name, std::vector<std::string> format, std::vector<std::string> effects) {
        std::vector<std::string> argv{"sox", "-n"};
        argv.insert(argv.end(), format.begin(), format.end());
        argv.push_back(in(name));
        argv.insert(argv.end(), effects.begin(), effects.end());
        ProgramRun r = run_program(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        return in(name);
    }
    ProgramRun batch(std::vector<std::string> args) {
        args.insert(args.begin(), kBatch);
        return run_program(args, 300);
    }
    std::string jq(const std::string& filter, const std::string& file) {
        ProgramRun r = run_program({"jq", "-j", filter, file});
        EXPECT_EQ(r.status, 0) << filter << ": " << r.err;
        return r.out;
    }
    std::string soxi(const char* what, const std::string& file) {
        ProgramRun r = run_program({"soxi", what, file});
        return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
    }
};

// Quiet and loud sources, mono and stereo, 16 and 24 bits, MP3 on either side: each reaches
// the target within what the meters agree on, with its peaks under the ceiling. Noise,
// with peaks some 12 dB over its loudness, must be limited to reach -9 LUFS under -1 dBTP.
TEST_F(SoundOperations, TrackLoudnessReachesTheTargetUnderTheCeiling) {
    sound("quiet.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "6", "pinknoise", "gain", "-32"});
    sound("mono24.wav", {"-r", "48000", "-c", "1", "-b", "24"}, {"synth", "6", "sine", "1000", "gain", "-40"});
    sound("hot.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "6", "pinknoise", "gain", "-20"});
    sound("song.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "6", "pinknoise", "gain", "-20"});
    ASSERT_EQ(run_program({"lame", "--quiet", in("song.wav"), in("tune.mp3")}).status, 0);
    // Headerless samples: the extension says 8000 Hz, 16-bit signed, mono.
    sound("raw.sw", {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed"}, {"synth", "4", "pinknoise", "gain", "-28"});
    struct Case {
        std::string source, to, target, loudness;
        double tolerance;         // LU; a lossy target's encoder moves the level a little
        bool headerless = false;  // FFmpeg cannot measure the source itself
    } cases[] = {
        {"quiet.wav", "WAV", "quiet.wav", "-16", 0.3},
        {"mono24.wav", "WAV", "mono24.wav", "-23", 0.3},
        {"hot.wav", "WAV", "hot.wav", "-9", 0.5},
        {"tune.mp3", "WAV", "tune.wav", "-16", 0.3},  // the WAV the MP3 decoder wrote, reworked
        {"song.wav", "MP3", "song.mp3", "-16", 1.0},
        {"raw.sw", "WAV", "raw.wav", "-16", 0.3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " to " + c.to);
        const std::string report = at(c.source + ".json");
        ProgramRun r = batch({"--to", c.to, "-o", (root / "out").string(), "--loudness", c.loudness, "--report", report,
                              "--on-exists", "overwrite", in(c.source)});
        ASSERT_EQ(r.status, 0) << r.err;
        const Meter m = measure(out(c.target));
        EXPECT_NEAR(m.lufs, std::stod(c.loudness), c.tolerance);
        EXPECT_LE(m.truePeak, -1.0 + 0.05);
        EXPECT_NEAR(std::stod(jq(".sources[0].loudness.lufs", report)), std::stod(c.loudness), 0.2);
        if (c.headerless) continue;
        const Meter source = measure(in(c.source));
        EXPECT_NEAR(std::stod(jq(".sources[0].loudness.sourceLufs", report)), source.lufs, 0.3);
    }
    EXPECT_EQ(soxi("-r", out("raw.wav")), "8000");
    EXPECT_EQ(soxi("-b", out("mono24.wav")), "24");
    EXPECT_EQ(soxi("-c", out("mono24.wav")), "1");
    EXPECT_EQ(jq(".sources[0].loudness.limited", at("hot.wav.json")), "true");
    EXPECT_EQ(jq(".sources[0].loudness.limited", at("quiet.wav.json")), "false");
}

// Album mode: one gain for every file, so two sources 12 LU apart stay 12 LU apart, and
// the two together measure at the target; headerless samples are measured as they are read.
TEST_F(SoundOperations, AlbumModeKeepsTheLevelsInRelation) {
    for (const char* ext : {"wav", "sw"}) {
        SCOPED_TRACE(ext);
        const std::string one = std::string("one-") + ext, two = std::string("two-") + ext;
        const std::vector<std::string> format = {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed"};
        sound(one + "." + ext, format, {"synth", "8", "pinknoise", "gain", "-20"});
        sound(two + "." + ext, format, {"synth", "8", "pinknoise", "gain", "-32"});
        const std::string report = at(std::string("album-") + ext + ".json");
        ProgramRun r = batch({"--to", "WAV", "-o", (root / "out").string(), "--loudness", "-18:album", "--report",
                              report, in(one + "." + ext), in(two + "." + ext)});
        ASSERT_EQ(r.status, 0) << r.err;
        const Meter loud = measure(out(one + ".wav")), quiet = measure(out(two + ".wav"));
        EXPECT_NEAR(loud.lufs - quiet.lufs, 12.0, 0.3);
        EXPECT_EQ(jq(".sources[0].loudness.gainDb == .sources[1].loudness.gainDb", report), "true");
        ASSERT_EQ(run_program({"sox", out(one + ".wav"), out(two + ".wav"), at("both.wav")}).status, 0);
        EXPECT_NEAR(measure(at("both.wav")).lufs, -18.0, 0.3);
    }
}

// Rate, channels and the silence at both ends, read back with soxi.
TEST_F(SoundOperations, ResampleMixAndTrim) {
    // 1.5 s of tone with 1 s of silence before and 2 s after.
    sound("padded.wav", {"-r", "48000", "-c", "2", "-b", "16"},
          {"synth", "1.5", "sine", "440", "gain", "-6", "pad", "1", "2"});
    ProgramRun r = batch({"--to", "WAV", "-o", (root / "out").string(), "--resample", "22050", "--channels", "1",
                          "--trim-silence", in("padded.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(soxi("-r", out("padded.wav")), "22050");
    EXPECT_EQ(soxi("-c", out("padded.wav")), "1");
    EXPECT_NEAR(std::stod(soxi("-D", out("padded.wav"))), 1.5, 0.01);
    // An MP3 target takes the rate through its encoder, and refuses one MP3 cannot hold.
    r = batch({"--to", "MP3", "-o", (root / "out").string(), "--resample", "16000", in("padded.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(soxi("-r", out("padded.mp3")), "16000");
    r = batch({"--to", "MP3", "-o", (root / "out").string(), "--on-exists", "overwrite", "--resample", "96000",
               in("padded.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not 96000"), std::string::npos) << r.err;
    EXPECT_EQ(soxi("-r", out("padded.mp3")), "16000") << "the earlier target is left as it was";
}

// Values out of range are refused before anything is converted; a silent file cannot be
// normalised and is not written, and says why.
TEST_F(SoundOperations, BadValuesAndSilence) {
    sound("tone.wav", {"-r", "8000", "-c", "1"}, {"synth", "1", "sine", "440"});
    sound("silent.wav", {"-r", "8000", "-c", "1"}, {"trim", "0", "2"});
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--loudness", "-3"},
                                                                                     {"--loudness", "-16:disc"},
                                                                                     {"--loudness", "loud"},
                                                                                     {"--true-peak", "2"},
                                                                                     {"--channels", "9"},
                                                                                     {"--resample", "44100.5"},
                                                                                     {"--trim-silence=-10"}}) {
        std::vector<std::string> args{"--to", "WAV", "-o", (root / "out").string()};
        args.insert(args.end(), bad.begin(), bad.end());
        args.push_back(in("tone.wav"));
        ProgramRun r = batch(args);
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_NE(r.err.find(bad[0].substr(0, bad[0].find('='))), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(out("tone.wav")));
    const std::string report = at("silent.json");
    ProgramRun r = batch({"--to", "WAV", "-o", (root / "out").string(), "--loudness", "-16", "--report", report,
                          in("silent.wav"), in("tone.wav")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists(out("silent.wav")));
    EXPECT_NE(jq(".sources[0].reason", report).find("silent"), std::string::npos);
    EXPECT_NEAR(measure(out("tone.wav")).lufs, -16.0, 0.3);
    // Trimmed to nothing: the same.
    r = batch({"--to", "WAV", "-o", (root / "out").string(), "--trim-silence", in("silent.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(out("silent.wav")));
}

}  // namespace
}  // namespace tram::test
