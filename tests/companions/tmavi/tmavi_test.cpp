// Tmavi: AVI files made by the ffmpeg program, converted to MPEG and to WAV, read back
// with libavformat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "av_probe.h"
#include "tests/support/files.h"
#include "tmavi/avi_args.h"
#include "tests/support/written.h"
#include "tmavi/tmavi.h"

namespace fs = std::filesystem;

namespace {

using avtest::fresh_folder;
using tram::test::written;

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
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=" + s.size + ":rate=" + std::to_string(s.rate)};
    if (!s.audioCodec.empty())
        args.insert(args.end(),
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + std::to_string(s.sampleRate)});
    double seconds = static_cast<double>(s.frames) / s.rate;
    args.insert(args.end(), {"-frames:v", std::to_string(s.frames), "-c:v", "mjpeg"});
    if (!s.audioCodec.empty())
        args.insert(args.end(),
                    {"-t", std::to_string(seconds), "-c:a", s.audioCodec, "-ac", std::to_string(s.channels)});
    args.push_back(path.string());
    EXPECT_TRUE(avtest::run_ffmpeg(args));
    return path;
}

tram::WriteResult to_mpeg(const fs::path& avi, const fs::path& target, const tmavi::AviOptions& options) {
    return tmavi::avi_to_mpeg(avi.string(), target.string(), options);
}

}  // namespace

TEST(TmaviOptions, RangesAndWhatUnsetValuesBecome) {
    struct Case {
        const char* what;
        tmavi::AviOptions asked;
        bool ok;
        int layer, vbv;
        const char* refusal;  // a word of the reason
    };
    const Case cases[] = {
        {"usual", {.layer = 2, .vbv = 20}, true, 2, 20, ""},
        {"unset settings", {.layer = 0, .vbv = 0}, true, 2, 0, ""},
        {"a buffer beyond the field", {.vbv = 5000}, true, 2, 1023, ""},
        {"the smallest and largest sides", {.width = 16, .height = 4095}, true, 2, 0, ""},
        {"a side too small", {.width = 15, .height = 100}, false, 0, 0, "size"},
        {"a side too large", {.width = 100, .height = 4096}, false, 0, 0, "size"},
        {"a width without a height", {.width = 100}, false, 0, 0, "size"},
        {"layer 4", {.layer = 4}, false, 0, 0, "layer"},
        {"audio beyond 448 kbit/s", {.audioBitRate = 449}, false, 0, 0, "bit rate"},
        {"a negative buffer", {.vbv = -1}, false, 0, 0, "VBV"},
        {"a buffer no field could mean", {.vbv = (1 << 30) + 1}, false, 0, 0, "VBV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tmavi::AviOptions o = c.asked;
        std::string error;
        ASSERT_EQ(tmavi::check_avi_options(o, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(o.layer, c.layer);
        EXPECT_EQ(o.vbv, c.vbv);
    }
}

TEST(Tmavi, AviBecomesAnMpeg1ProgramStreamWithSound) {
    fs::path dir = fresh_folder("tmavi-mpeg");
    fs::path avi = make_avi(dir / "clip.avi", {});
    fs::path target = dir / "clip.mpg";
    ASSERT_TRUE(written(to_mpeg(avi, target, {.ignoreErrors = true, .layer = 2, .vbv = 20})));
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
    ASSERT_TRUE(written(to_mpeg(avi, silent, {.videoOnly = true, .width = 160, .height = 120, .layer = 2, .vbv = 20})));
    avtest::Probe p = avtest::probe(silent);
    EXPECT_EQ(p.count(AVMEDIA_TYPE_AUDIO), 0);
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->width, 160);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->height, 120);
    EXPECT_EQ(p.first(AVMEDIA_TYPE_VIDEO)->frames, 10);

    // The smallest VBV buffer still gives a film: the rate is lowered to what it holds.
    fs::path tiny = dir / "tiny.mpg";
    ASSERT_TRUE(written(to_mpeg(avi, tiny, {.videoOnly = true, .layer = 2, .vbv = 1})));
    EXPECT_EQ(avtest::probe(tiny).first(AVMEDIA_TYPE_VIDEO)->frames, 10);

    // 11.025 kHz mono sound goes up to the nearest rate of the layer.
    struct Layer {
        int layer;
        const char* codec;
        int rate;
    };
    for (Layer l : {Layer{1, "mp1", 32000}, Layer{2, "mp2", 16000}}) {
        fs::path withSound = dir / ("layer" + std::to_string(l.layer) + ".mpg");
        ASSERT_TRUE(written(to_mpeg(avi, withSound, {.layer = l.layer, .vbv = 0}))) << l.layer;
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
    ASSERT_TRUE(written(to_mpeg(avi, target, {.layer = 1, .vbv = 20})));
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
    ASSERT_TRUE(written(to_mpeg(avi, target, {})));
    avtest::Probe p = avtest::probe(target);
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    // 15 pictures a second become about 24 (23.976) a second.
    EXPECT_NEAR(p.first(AVMEDIA_TYPE_VIDEO)->frames, 24, 1);
}

TEST(Tmavi, SoundtrackBecomesWavOfTheSameFormat) {
    struct Case {
        int rate, channels;
        std::string codec, wavCodec;
    };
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
        ASSERT_TRUE(written(tmavi::soundtrack_to_wav(avi.string(), wav.string()))) << c.codec;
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

    const tram::WriteResult strict = to_mpeg(damaged, out / "strict.mpg", {.layer = 2, .vbv = 20});
    EXPECT_FALSE(strict.ok);
    EXPECT_TRUE(avtest::files_in(out).empty());
    EXPECT_FALSE(strict.error.empty());
    const tram::WriteResult lenient =
        to_mpeg(damaged, out / "lenient.mpg", {.ignoreErrors = true, .layer = 2, .vbv = 20});
    ASSERT_TRUE(written(lenient));
    EXPECT_EQ(lenient.error, "");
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
        EXPECT_FALSE(to_mpeg(src, out / "x.mpg", {.layer = 2, .vbv = 20}).ok) << src;
        EXPECT_FALSE(tmavi::soundtrack_to_wav(src.string(), (out / "x.wav").string()).ok) << src;
    }
    EXPECT_FALSE(tmavi::soundtrack_to_wav(silent.string(), (out / "x.wav").string()).ok) << "no soundtrack";
    EXPECT_FALSE(to_mpeg(good, out / "x.mpg", {.width = 15, .height = 100}).ok) << "a frame size out of range";
    EXPECT_TRUE(avtest::files_in(out).empty());
}
