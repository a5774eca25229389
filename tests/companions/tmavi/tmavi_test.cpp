// Tmavi: AVI files made by the ffmpeg program, converted to MPEG and to WAV, read back
// with libavformat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "av_probe.h"
#include "common/argvector.h"
#include "tests/support/files.h"
#include "tmavi/avi_args.h"
#include "tmavi/tmavi.h"

namespace fs = std::filesystem;

namespace {

using avtest::fresh_folder;

struct AviSpec {
    int frames = 10;
    int rate = 25;
    std::string size = "96x64";
    int sampleRate = 22050;
    int channels = 2;
    std::string audioCodec = "pcm_s16le";  // "" = no soundtrack
};

// An AVI of MJPEG pictures and, unless left out, a sine soundtrack of the same length.
fs::path make_avi(const fs::path& path, const AviSpec& s) {
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "testsrc=size=" + s.size + ":rate=" + std::to_string(s.rate)};
    if (!s.audioCodec.empty())
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=" + std::to_string(s.sampleRate)});
    double seconds = static_cast<double>(s.frames) / s.rate;
    args.insert(args.end(), {"-frames:v", std::to_string(s.frames), "-c:v", "mjpeg"});
    if (!s.audioCodec.empty())
        args.insert(args.end(), {"-t", std::to_string(seconds), "-c:a", s.audioCodec, "-ac",
                                 std::to_string(s.channels)});
    args.push_back(path.string());
    EXPECT_TRUE(avtest::run_ffmpeg(args));
    return path;
}

int op1(const fs::path& avi, const fs::path& target, std::vector<std::string> switches) {
    tram::ArgVector v{"Tramorine"};
    for (auto& s : switches) v.push(s);
    v.push(avi.string());
    v.push(target.string());
    return tmavi::op1(avi.c_str(), target.c_str(), v.count(), v.argv());
}

}  // namespace

TEST(TmaviArgs, SwitchesAndTheirValues) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool videoOnly, ignore;
        int width, height, layer, vbv;
    };
    const Case cases[] = {
        {{"-l", "2", "-y", "20", "a.avi", "b.mpg"}, true, false, false, 0, 0, 2, 20},
        {{"-n", "-c", "320", "240", "-e", "-l", "1", "-y", "40", "-x", "a", "b"}, true, true, true, 320, 240, 1, 40},
        {{"-l", "0", "-y", "0"}, true, false, false, 0, 0, 2, 0},  // unset settings
        {{"-y", "5000"}, true, false, false, 0, 0, 2, 1023},
        {{"-c", "16", "4095"}, true, false, false, 16, 4095, 2, 0},
        {{"-c", "15", "100"}, false, false, false, 0, 0, 0, 0},
        {{"-c", "100", "4096"}, false, false, false, 0, 0, 0, 0},
        {{"-c", "100"}, false, false, false, 0, 0, 0, 0},
        {{"-l"}, false, false, false, 0, 0, 0, 0},
        {{"-l", "two"}, false, false, false, 0, 0, 0, 0},
        {{"-q"}, false, false, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        tram::ArgVector v{"Tramorine"};
        for (const auto& a : c.args) v.push(a);
        tmavi::AviOptions o;
        std::string error;
        bool ok = tmavi::parse_avi_args(v.count(), v.argv(), o, error);
        std::string what = c.args.empty() ? "" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        ASSERT_EQ(ok, c.ok) << what << " " << error;
        if (!ok) {
            // The reason names the switch it refuses.
            EXPECT_NE(error.find(c.args.empty() ? "" : c.args[0]), std::string::npos) << what << ": " << error;
            continue;
        }
        EXPECT_EQ(o.videoOnly, c.videoOnly) << what;
        EXPECT_EQ(o.ignoreErrors, c.ignore) << what;
        EXPECT_EQ(o.width, c.width) << what;
        EXPECT_EQ(o.height, c.height) << what;
        EXPECT_EQ(o.layer, c.layer) << what;
        EXPECT_EQ(o.vbv, c.vbv) << what;
    }
}

TEST(Tmavi, AviBecomesAnMpeg1ProgramStreamWithSound) {
    fs::path dir = fresh_folder("tmavi-mpeg");
    fs::path avi = make_avi(dir / "clip.avi", {});
    fs::path target = dir / "clip.mpg";
    ASSERT_EQ(op1(avi, target, {"-e", "-l", "2", "-y", "20"}), 0);
    avtest::Probe p = avtest::probe(target);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.format, "mpeg");
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    ASSERT_EQ(p.count(AVMEDIA_TYPE_AUDIO), 1);
    const auto* v = p.first(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(v->codec, "mpeg1video");
    EXPECT_EQ(v->frames, 10);
    EXPECT_EQ(v->width, 96);
    EXPECT_EQ(v->height, 64);
    const auto* a = p.first(AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(a->codec, "mp2");
    EXPECT_EQ(a->sampleRate, 22050);
    EXPECT_EQ(a->channels, 2);
    // The AVI's sound, give or take the padding of the last 1152-sample frame.
    double source = static_cast<double>(avtest::probe(avi).first(AVMEDIA_TYPE_AUDIO)->samples);
    EXPECT_GT(source, 0.3 * 22050);
    EXPECT_NEAR(static_cast<double>(a->samples), source, 1152 + 576);
    EXPECT_EQ(avtest::files_in(dir).size(), 2u);
    // The film's pictures and sound, not only their counts.
    const auto before = avtest::decoded_pictures(avi.string(), dir / "avi");
    const auto after = avtest::decoded_pictures(target.string(), dir / "mpg");
    ASSERT_EQ(before.size(), 10u);
    ASSERT_EQ(after.size(), 10u);
    // The sharp test pattern at this size codes to about 21 dB; a grey or black picture
    // would be near 10 dB or below.
    for (size_t f = 0; f < 10; ++f) EXPECT_GT(avtest::psnr_db(before[f], after[f]), 18.0) << "picture " << f;
    EXPECT_GT(avtest::snr_db(avtest::decode_channel0(avi.string()), avtest::decode_channel0(target.string()), 1200),
              30.0);
}

TEST(Tmavi, VideoOnlySizeAndRateSettings) {
    fs::path dir = fresh_folder("tmavi-opts");
    AviSpec clip;
    clip.sampleRate = 11025;
    clip.channels = 1;
    fs::path avi = make_avi(dir / "clip.avi", clip);

    fs::path silent = dir / "silent.mpg";
    ASSERT_EQ(op1(avi, silent, {"-n", "-c", "160", "120", "-l", "2", "-y", "20", "-x"}), 0);
    avtest::Probe p = avtest::probe(silent);
    EXPECT_EQ(p.count(AVMEDIA_TYPE_AUDIO), 0);
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->width, 160);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->height, 120);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->frames, 10);

    // The smallest VBV buffer still gives a film: the rate is lowered to what it holds.
    fs::path tiny = dir / "tiny.mpg";
    ASSERT_EQ(op1(avi, tiny, {"-n", "-l", "2", "-y", "1"}), 0) << tmavi::last_error();
    EXPECT_EQ(avtest::probe(tiny).first(AVMEDIA_TYPE_VIDEO)->frames, 10);

    // 11.025 kHz mono sound goes up to the nearest rate of the layer.
    struct Layer { const char* layer; const char* codec; int rate; };
    for (Layer l : {Layer{"1", "mp1", 32000}, Layer{"2", "mp2", 16000}}) {
        fs::path withSound = dir / (std::string("layer") + l.layer + ".mpg");
        ASSERT_EQ(op1(avi, withSound, {"-l", l.layer, "-y", "0"}), 0) << l.layer;
        p = avtest::probe(withSound);
        ASSERT_EQ(p.count(AVMEDIA_TYPE_AUDIO), 1);
        EXPECT_EQ(p.first(AVMEDIA_TYPE_AUDIO)->codec, l.codec);
        EXPECT_EQ(p.first(AVMEDIA_TYPE_AUDIO)->sampleRate, l.rate);
        EXPECT_EQ(p.first(AVMEDIA_TYPE_AUDIO)->channels, 1);
    }
}

// Layer I is our own encoder: what libavcodec decodes from it must be the soundtrack.
TEST(Tmavi, LayerOneSoundDecodesBackToTheSoundtrack) {
    fs::path dir = fresh_folder("tmavi-layer1");
    AviSpec clip;
    clip.frames = 25;  // one second
    clip.sampleRate = 44100;
    fs::path avi = make_avi(dir / "clip.avi", clip);
    fs::path target = dir / "clip.mpg";
    ASSERT_EQ(op1(avi, target, {"-l", "1", "-y", "20"}), 0) << tmavi::last_error();
    avtest::Probe p = avtest::probe(target);
    const avtest::StreamInfo* a = p.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->codec, "mp1");
    EXPECT_EQ(a->sampleRate, 44100);
    EXPECT_EQ(a->channels, 2);
    std::vector<float> source = avtest::decode_channel0(avi.string());
    std::vector<float> coded = avtest::decode_channel0(target.string());
    EXPECT_NEAR(static_cast<double>(coded.size()), static_cast<double>(source.size()), 384);
    EXPECT_GT(avtest::snr_db(source, coded, 600), 50.0);
}

TEST(Tmavi, AnOddPictureRateKeepsTheFilmsLength) {
    fs::path dir = fresh_folder("tmavi-rate");
    AviSpec clip;
    clip.rate = 15;
    clip.frames = 15;  // one second
    clip.audioCodec = "";
    fs::path avi = make_avi(dir / "clip.avi", clip);
    fs::path target = dir / "clip.mpg";
    ASSERT_EQ(op1(avi, target, {}), 0);
    avtest::Probe p = avtest::probe(target);
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    // 15 pictures a second become about 24 (23.976) a second.
    EXPECT_NEAR(p.first(AVMEDIA_TYPE_VIDEO)->frames, 24, 1);
}

TEST(Tmavi, SoundtrackBecomesWavOfTheSameFormat) {
    struct Case { int rate, channels; std::string codec, wavCodec; };
    const Case cases[] = {
        {22050, 2, "pcm_s16le", "pcm_s16le"},
        {11025, 1, "pcm_u8", "pcm_u8"},
        {44100, 2, "mp3", "pcm_s16le"},
    };
    for (const auto& c : cases) {
        fs::path dir = fresh_folder("tmavi-wav");
        AviSpec clip;
        clip.sampleRate = c.rate;
        clip.channels = c.channels;
        clip.audioCodec = c.codec == "mp3" ? "libmp3lame" : c.codec;
        fs::path avi = make_avi(dir / "clip.avi", clip);
        fs::path wav = dir / "clip.wav";
        ASSERT_EQ(tmavi::op2(avi.c_str(), wav.c_str()), 0) << c.codec;
        avtest::Probe p = avtest::probe(wav);
        ASSERT_TRUE(p.opened) << c.codec;
        EXPECT_EQ(p.format, "wav");
        ASSERT_EQ(p.streams.size(), 1u);
        EXPECT_EQ(p.streams[0].codec, c.wavCodec);
        EXPECT_EQ(p.streams[0].sampleRate, c.rate);
        EXPECT_EQ(p.streams[0].channels, c.channels);
        // Every sample of the soundtrack, as libavcodec decodes it from the AVI.
        int64_t source = avtest::probe(avi).first(AVMEDIA_TYPE_AUDIO)->samples;
        EXPECT_GT(source, c.rate / 4);
        EXPECT_EQ(p.streams[0].samples, source) << c.codec;
        EXPECT_GT(avtest::snr_db(avtest::decode_channel0(avi.string()), avtest::decode_channel0(wav.string()), 0), 60.0)
            << c.codec;
        EXPECT_EQ(avtest::files_in(dir).size(), 2u);
    }
}

TEST(Tmavi, ABadFrameFailsTheFilmUnlessBadFramesAreIgnored) {
    fs::path dir = fresh_folder("tmavi-damaged");
    fs::path out = fresh_folder("tmavi-damagedout");
    AviSpec clip;
    clip.audioCodec = "";
    fs::path avi = make_avi(dir / "clip.avi", clip);
    std::string bytes = tram::test::read_file(avi);
    // Damage the JPEG tables of the seventh picture chunk.
    size_t pos = 0;
    for (int i = 0; i < 7 && pos != std::string::npos; ++i) pos = bytes.find("00dc", pos + 1);
    ASSERT_NE(pos, std::string::npos);
    for (size_t i = pos + 48; i < pos + 648 && i < bytes.size(); i += 2) bytes.replace(i, 2, "\xff\x00", 2);
    fs::path damaged = dir / "damaged.avi";
    std::ofstream(damaged, std::ios::binary) << bytes;

    EXPECT_NE(op1(damaged, out / "strict.mpg", {"-l", "2", "-y", "20"}), 0);
    EXPECT_TRUE(avtest::files_in(out).empty());
    EXPECT_FALSE(std::string(tmavi::last_error()).empty());
    ASSERT_EQ(op1(damaged, out / "lenient.mpg", {"-e", "-l", "2", "-y", "20"}), 0);
    EXPECT_STREQ(tmavi::last_error(), "");
    // The lost picture's place is taken by its neighbour: the film keeps its length.
    EXPECT_EQ(avtest::probe(out / "lenient.mpg").first(AVMEDIA_TYPE_VIDEO)->frames, 10);
}

TEST(Tmavi, BadInputFailsWithNothingWritten) {
    fs::path dir = fresh_folder("tmavi-bad");
    fs::path out = fresh_folder("tmavi-badout");
    fs::path junk = dir / "junk.avi";
    std::ofstream(junk, std::ios::binary) << "RIFF\x10\0\0\0AVI LIST" << std::string(2000, '\x11');
    AviSpec noSound;
    noSound.audioCodec = "";
    fs::path silent = make_avi(dir / "silent.avi", noSound);
    fs::path good = make_avi(dir / "good.avi", {});
    // Cut into the middle of the header list.
    fs::path cut = dir / "cut.avi";
    tram::test::write_file(cut, tram::test::read_file(good).substr(0, 200));
    for (const fs::path& src : {junk, cut, dir / "missing.avi"}) {
        EXPECT_NE(op1(src, out / "x.mpg", {"-l", "2", "-y", "20"}), 0) << src;
        EXPECT_NE(tmavi::op2(src.c_str(), (out / "x.wav").c_str()), 0) << src;
    }
    EXPECT_NE(tmavi::op2(silent.c_str(), (out / "x.wav").c_str()), 0) << "no soundtrack";
    EXPECT_NE(op1(good, out / "x.mpg", {"-q"}), 0) << "unknown switch";
    EXPECT_TRUE(avtest::files_in(out).empty());
}
