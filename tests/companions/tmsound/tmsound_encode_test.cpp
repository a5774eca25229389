// FLAC, Opus, Vorbis and AAC written by operation 5 and read back by their own tools
// (metaflac, opusinfo, ogginfo) and ffprobe; the four as sources of the older targets; tags
// and cover carried along a chain of formats and read back by ffprobe and exiftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tmmp3/tmmp3.h"
#include "tmsound/tmsound.h"
#include "tests/support/recording_progress.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

// Why the conversion failed ("failed: " and the reason), "" once written.
std::string convert_failure(const fs::path& source, const fs::path& target) {
    const tmsound::SoundResult r = tmsound::convert_sound({source, target});
    return r ? "" : "failed: " + r.error;
}

// What ffprobe says of a sound file: its first audio stream, the length, every tag (format
// and stream tags, keys in lower case) and whether a cover picture is attached.
struct Probe {
    std::string codec;
    int rate = 0, channels = 0;
    double seconds = -1;
    std::map<std::string, std::string> tags;
    bool cover = false;
};

std::string unquote(std::string v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

Probe probe(const fs::path& file) {
    ProgramRun run = run_program({"ffprobe", "-v", "error", "-show_entries",
                                  "format=duration:format_tags:stream=codec_type,codec_name,sample_rate,channels:"
                                  "stream_tags:stream_disposition=attached_pic",
                                  "-of", "flat", file.string()});
    Probe p;
    if (run.status != 0) return p;
    std::map<std::string, std::string> kv;
    size_t start = 0;
    while (start < run.out.size()) {
        size_t end = run.out.find('\n', start);
        if (end == std::string::npos) end = run.out.size();
        const std::string line = run.out.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = unquote(line.substr(eq + 1));
    }
    for (int i = 0; kv.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string s = "streams.stream." + std::to_string(i) + ".";
        if (kv[s + "codec_type"] == "video" && kv[s + "disposition.attached_pic"] == "1") p.cover = true;
        if (kv[s + "codec_type"] == "audio" && p.codec.empty()) {
            p.codec = kv[s + "codec_name"];
            p.rate = std::atoi(kv[s + "sample_rate"].c_str());
            p.channels = std::atoi(kv[s + "channels"].c_str());
        }
    }
    for (const auto& [key, value] : kv) {
        for (const std::string prefix : {"format.tags.", "streams.stream.0.tags."}) {
            if (key.rfind(prefix, 0) != 0) continue;
            std::string name = key.substr(prefix.size());
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            p.tags[name] = value;
        }
    }
    if (kv.count("format.duration")) p.seconds = std::atof(kv["format.duration"].c_str());
    return p;
}

std::string tag(const Probe& p, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (auto it = p.tags.find(n); it != p.tags.end()) return it->second;
    return {};
}

// A tool's report, "" when it cannot read the file.
std::string tool_output(const std::vector<std::string>& argv) {
    ProgramRun run = run_program(argv);
    return run.status == 0 ? run.out + run.err : "";
}

// sox's measure of a sound, through a WAV made by ffmpeg for what sox does not read.
tram::test::SoundStats signal_of(const fs::path& file) {
    const fs::path wav = file.string() + ".check.wav";
    if (run_program({"ffmpeg", "-v", "error", "-y", "-i", file.string(), wav.string()}).status != 0) return {};
    tram::test::SoundStats stats = sound_stats(wav.string());
    fs::remove(wav);
    return stats;
}

// encode_sound's result as a test's: its reason on failure.
::testing::AssertionResult encoded(const fs::path& source, const fs::path& target,
                                   const tmsound::EncodeOptions& o = {}) {
    const tmsound::SoundResult r = tmsound::encode_sound(source.string(), target.string(), o);
    if (r.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.error;
}

class SoundEncode : public ::testing::Test {
protected:
    void SetUp() override {
        TM_REQUIRE_TOOLS("sox", "ffmpeg", "ffprobe", "metaflac", "opusinfo", "ogginfo", "exiftool");
        dir_ = fresh_folder("tmsound_encode");
        ASSERT_TRUE(make_sweep(dir_ / "sweep.wav", 44100, 2, 2.0));
    }
    fs::path dir_;
};

struct EncodeCase {
    const char* name;
    const char* source;  // a sox "synth" source: rate, channels, bits
    int rate, channels, bits;
    const char* ext;
    const char* codec;              // as ffprobe names it
    int storedRate;                 // what the target says it holds
    std::vector<std::string> tool;  // the format's own reader, with the file last
    const char* toolSays;           // a line the reader must print
};

TEST_F(SoundEncode, EachTargetReadsBackByItsOwnToolAndFfprobe) {
    const EncodeCase cases[] = {
        {"flac16", "a", 44100, 2, 16, "flac", "flac", 44100, {"metaflac", "--show-bps", "--show-channels"}, "16\n2"},
        {"flac24", "b", 96000, 1, 24, "flac", "flac", 96000, {"metaflac", "--show-bps", "--show-channels"}, "24\n1"},
        {"opus", "a", 44100, 2, 16, "opus", "opus", 48000, {"opusinfo"}, "Original sample rate: 44100 Hz"},
        {"opusMono", "c", 22050, 1, 16, "opus", "opus", 48000, {"opusinfo"}, "Channels: 1"},
        {"vorbis", "a", 44100, 2, 16, "ogg", "vorbis", 44100, {"ogginfo"}, "Channels: 2"},
        {"aac", "a", 44100, 2, 16, "m4a", "aac", 44100, {"ffprobe", "-v", "error", "-show_format"}, "major_brand=M4A"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir_ / (std::string(c.name) + ".wav");
        ASSERT_EQ(
            run_program({"sox", "-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels), "-b",
                         std::to_string(c.bits), source.string(), "synth", "1.5", "sine", "300-3000", "gain", "-3"})
                .status,
            0);
        const fs::path target = dir_ / (std::string(c.name) + "." + c.ext);
        tram::test::RecordingProgress bar;
        const tmsound::SoundResult r = tmsound::encode_sound(source.string(), target.string(), {}, &bar);
        ASSERT_TRUE(r.ok) << r.error;
        const Probe p = probe(target);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.rate, c.storedRate);
        EXPECT_EQ(p.channels, c.channels);
        EXPECT_NEAR(p.seconds, 1.5, 0.05);
        std::vector<std::string> argv = c.tool;
        argv.push_back(target.string());
        EXPECT_NE(tool_output(argv).find(c.toolSays), std::string::npos) << tool_output(argv);
        EXPECT_EQ(same_signal(sound_stats(source.string()), signal_of(target)), "");
        ASSERT_FALSE(bar.commands.empty());
        EXPECT_EQ(bar.commands.back(), std::make_pair(tram::kCmdFileProgress, 100));
    }
}

// The options reach the encoder: a higher setting gives a larger file, and FLAC's bit depth
// is the one asked for. Noise, since a pure tone needs few bits at any setting.
TEST_F(SoundEncode, OptionsChangeWhatIsWritten) {
    const fs::path source = dir_ / "noise.wav";
    ASSERT_EQ(run_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source.string(), "synth", "2",
                           "pinknoise", "gain", "-6"})
                  .status,
              0);
    auto size_with = [&](const char* name, const tmsound::EncodeOptions& o) {
        const fs::path target = dir_ / name;
        EXPECT_TRUE(encoded(source, target, o));
        return fs::exists(target) ? fs::file_size(target) : 0;
    };
    tmsound::EncodeOptions low, high;
    low.opusKbps = 32, high.opusKbps = 192;
    EXPECT_LT(size_with("low.opus", low) * 3, size_with("high.opus", high));
    low.aacKbps = 64, high.aacKbps = 256;
    EXPECT_LT(size_with("low.m4a", low) * 2, size_with("high.m4a", high));
    low.vorbisQuality = 0, high.vorbisQuality = 9;
    EXPECT_LT(size_with("low.ogg", low) * 2, size_with("high.ogg", high));
    tmsound::EncodeOptions deep;
    deep.flacBits = 24;
    deep.flacLevel = 0;
    size_with("deep.flac", deep);
    EXPECT_EQ(tool_output({"metaflac", "--show-bps", (dir_ / "deep.flac").string()}), "24\n");
    tmsound::EncodeOptions cbr;
    cbr.opusVbr = false;
    cbr.opusKbps = 64;
    EXPECT_NEAR(double(size_with("cbr.opus", cbr)), 64000 / 8 * 2, 64000 / 8 * 2 * 0.05);
}

// Every new format is a source of the older targets (through convert_sound, and MP3 through Tmmp3),
// and an old headerless format a source of the new ones.
TEST_F(SoundEncode, NewFormatsAreSourcesOfEveryOtherTarget) {
    const fs::path wav = dir_ / "sweep.wav";
    const tram::test::SoundStats original = sound_stats(wav.string());
    for (const char* ext : {"flac", "opus", "ogg", "m4a"}) {
        SCOPED_TRACE(ext);
        const fs::path compressed = dir_ / (std::string("src.") + ext);
        ASSERT_TRUE(encoded(wav, compressed));
        for (const char* target : {"au", "aiff", "wav", "8svx"}) {
            SCOPED_TRACE(target);
            const fs::path out = dir_ / (std::string(ext) + "." + target);
            ASSERT_EQ(convert_failure(compressed, out), "");
            EXPECT_EQ(soxi("-c", out.string()), 2);
            EXPECT_NEAR(soxi("-D", out.string()), 2.0, 0.06);
            EXPECT_EQ(same_signal(original, sound_stats(out.string())), "");
        }
        const fs::path mp3 = dir_ / (std::string(ext) + ".mp3");
        {
            tmmp3::Mp3Request args;
            args.source = compressed;
            args.target = mp3;
            const tmmp3::Mp3Result written = tmmp3::encode(args);
            ASSERT_TRUE(written) << written.error;
        }
        EXPECT_EQ(probe(mp3).codec, "mp3");
        EXPECT_NEAR(probe(mp3).seconds, 2.0, 0.1);
        // And each new format from each other one.
        for (const char* other : {"flac", "opus", "ogg", "m4a"}) {
            const fs::path out = dir_ / (std::string(ext) + "-to." + other);
            ASSERT_TRUE(encoded(compressed, out));
            EXPECT_NEAR(probe(out).seconds, 2.0, 0.1) << other;
        }
    }
    // A headerless source: SoX's reading assumption (8000 Hz mono) carries over.
    const fs::path ul = dir_ / "sweep.ul";
    ASSERT_EQ(convert_failure(wav, ul), "");
    ASSERT_TRUE(encoded(ul, (dir_ / "ul.flac")));
    EXPECT_EQ(probe(dir_ / "ul.flac").rate, 8000);
}

TEST_F(SoundEncode, FailureLeavesNothingAndKeepsAnOldTarget) {
    write_file(dir_ / "noise.mp3", "this is not a sound at all, only words");
    write_file(dir_ / "kept.flac", "old target");
    const tmsound::SoundResult noise =
        tmsound::encode_sound((dir_ / "noise.mp3").string(), (dir_ / "kept.flac").string());
    EXPECT_FALSE(noise.ok);
    EXPECT_NE(noise.error, "");
    EXPECT_EQ(read_file(dir_ / "kept.flac"), "old target");
    EXPECT_FALSE(encoded((dir_ / "gone.wav"), (dir_ / "gone.opus")));
    EXPECT_FALSE(encoded((dir_ / "sweep.wav"), (dir_ / "sweep.xyz")));
    EXPECT_FALSE(fs::exists(dir_ / "gone.opus"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

// ---- tags ----

uint32_t syncsafe(const std::string& b, size_t at) {
    return uint32_t(b[at] & 0x7f) << 21 | uint32_t(b[at + 1] & 0x7f) << 14 | uint32_t(b[at + 2] & 0x7f) << 7 |
           uint32_t(b[at + 3] & 0x7f);
}
std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

class SoundTags : public SoundEncode {
protected:
    void SetUp() override {
        SoundEncode::SetUp();
        if (IsSkipped()) return;
        // The cover, and an ID3v2.4 tag as FFmpeg writes it (picture, ReplayGain as TXXX)...
        ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1",
                               (dir_ / "cover.jpg").string()})
                      .status,
                  0);
        ASSERT_EQ(run_program({"ffmpeg",
                               "-v",
                               "error",
                               "-i",
                               (dir_ / "sweep.wav").string(),
                               "-i",
                               (dir_ / "cover.jpg").string(),
                               "-map",
                               "0:a",
                               "-map",
                               "1",
                               "-c:v",
                               "copy",
                               "-id3v2_version",
                               "4",
                               "-metadata",
                               "title=Sweep Über",
                               "-metadata",
                               "artist=Tone Maker",
                               "-metadata",
                               "album=Test Signals",
                               "-metadata",
                               "album_artist=Various",
                               "-metadata",
                               "track=3/12",
                               "-metadata",
                               "disc=1/2",
                               "-metadata",
                               "date=2021",
                               "-metadata",
                               "genre=Electronic",
                               "-metadata",
                               "comment=made by sox",
                               "-metadata",
                               "REPLAYGAIN_TRACK_GAIN=-6.20 dB",
                               (dir_ / "tagged.mp3").string()})
                      .status,
                  0);
        // ... put into the WAV as its "id3 " chunk, as taggers of WAV files write it.
        const std::string mp3 = read_file(dir_ / "tagged.mp3");
        ASSERT_EQ(mp3.compare(0, 3, "ID3"), 0);
        std::string id3 = mp3.substr(0, 10 + syncsafe(mp3, 6));
        if (id3.size() % 2) id3 += '\0';
        std::string wav = read_file(dir_ / "sweep.wav");
        wav += "id3 " + le32(uint32_t(id3.size())) + id3;
        wav.replace(4, 4, le32(uint32_t(wav.size() - 8)));
        write_file(dir_ / "tagged.wav", wav);
        cover_ = read_file(dir_ / "cover.jpg");
    }

    void expect_tags(const fs::path& file) {
        SCOPED_TRACE(file.filename().string());
        const Probe p = probe(file);
        EXPECT_EQ(tag(p, {"title"}), "Sweep Über");
        EXPECT_EQ(tag(p, {"artist"}), "Tone Maker");
        EXPECT_EQ(tag(p, {"album"}), "Test Signals");
        EXPECT_EQ(tag(p, {"album_artist", "albumartist"}), "Various");
        // Vorbis comments keep the totals in fields of their own.
        auto of = [&](const char* number, const char* total) {
            const std::string t = tag(p, {total});
            return tag(p, {number}) + (t.empty() ? "" : "/" + t);
        };
        EXPECT_EQ(of("track", "tracktotal"), "3/12");
        EXPECT_EQ(of("disc", "disctotal"), "1/2");
        EXPECT_EQ(tag(p, {"date"}), "2021");
        EXPECT_EQ(tag(p, {"genre"}), "Electronic");
        EXPECT_EQ(tag(p, {"comment"}), "made by sox");
        EXPECT_EQ(tag(p, {"replaygain_track_gain"}), "-6.20 dB");
        EXPECT_TRUE(p.cover);
    }
    std::string cover_;
};

TEST_F(SoundTags, TagsAndCoverSurviveWavMp3FlacOpusM4aMp3) {
    const fs::path mp3 = dir_ / "1.mp3", flac = dir_ / "2.flac", opus = dir_ / "3.opus", m4a = dir_ / "4.m4a",
                   last = dir_ / "5.mp3";
    {
        tmmp3::Mp3Request toMp3;
        toMp3.source = (dir_ / "tagged.wav");
        toMp3.target = mp3;
        const tmmp3::Mp3Result written = tmmp3::encode(toMp3);
        ASSERT_TRUE(written) << written.error;
    }
    expect_tags(mp3);
    ASSERT_TRUE(encoded(mp3, flac));
    expect_tags(flac);
    ASSERT_TRUE(encoded(flac, opus));
    expect_tags(opus);
    ASSERT_TRUE(encoded(opus, m4a));
    expect_tags(m4a);
    {
        tmmp3::Mp3Request again;
        again.source = m4a;
        again.target = last;
        const tmmp3::Mp3Result written = tmmp3::encode(again);
        ASSERT_TRUE(written) << written.error;
    }
    expect_tags(last);
    // The cover arrives whole, and the MP3's tag is version 2.4 with version 1 beside it.
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-i", last.string(), "-map", "0:v", "-c", "copy", "-f", "mjpeg",
                           (dir_ / "out.jpg").string()})
                  .status,
              0);
    EXPECT_EQ(read_file(dir_ / "out.jpg"), cover_);
    const std::string exif = tool_output({"exiftool", "-G1", "-s", last.string()});
    EXPECT_NE(exif.find("[ID3v2_4]"), std::string::npos) << exif;
    EXPECT_NE(exif.find("[ID3v1]"), std::string::npos) << exif;
    // The FLAC's picture block as metaflac lists it.
    EXPECT_NE(
        tool_output({"metaflac", "--list", "--block-type=PICTURE", flac.string()}).find("type: 3 (Cover (front))"),
        std::string::npos);
}

// Typed MP3 tags replace their own fields only; id3v1 off leaves version 1 out.
TEST_F(SoundTags, TypedMp3TagsOverrideOnlyWhereTyped) {
    const fs::path mp3 = dir_ / "typed.mp3";
    tmmp3::Mp3Request request;
    request.source = dir_ / "tagged.wav";
    request.target = mp3;
    request.title = "Typed Title";
    request.id3v1 = false;
    const tmmp3::Mp3Result written = tmmp3::encode(request);
    ASSERT_TRUE(written) << written.error;
    const Probe p = probe(mp3);
    EXPECT_EQ(tag(p, {"title"}), "Typed Title");
    EXPECT_EQ(tag(p, {"artist"}), "Tone Maker");
    EXPECT_EQ(tag(p, {"album"}), "Test Signals");
    EXPECT_TRUE(p.cover);
    EXPECT_EQ(tool_output({"exiftool", "-G1", "-s", mp3.string()}).find("[ID3v1]"), std::string::npos);
}

// Tags into a WAV another decoder wrote (MPEG audio): all of them, cover too; a target that
// is not there is a failure, and a kind without tags names what it leaves.
TEST_F(SoundTags, TagsFollowIntoAFileWrittenBefore) {
    const fs::path wav = dir_ / "decoded.wav";
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-i", (dir_ / "tagged.mp3").string(), "-map_metadata", "-1", "-vn",
                           wav.string()})
                  .status,
              0);
    const tmsound::SoundResult carried = tmsound::carry_tags((dir_ / "tagged.mp3").string(), wav.string());
    ASSERT_TRUE(carried.ok) << carried.error;
    expect_tags(wav);
    EXPECT_EQ(same_signal(sound_stats((dir_ / "sweep.wav").string()), sound_stats(wav.string())), "");
    EXPECT_FALSE(tmsound::carry_tags((dir_ / "tagged.mp3").string(), (dir_ / "none.wav").string()).ok);
    EXPECT_FALSE(fs::exists(dir_ / "none.wav"));
    ASSERT_EQ(convert_failure((dir_ / "sweep.wav"), (dir_ / "plain.voc")), "");
    const tmsound::SoundResult voc = tmsound::carry_tags((dir_ / "tagged.mp3").string(), (dir_ / "plain.voc").string());
    ASSERT_TRUE(voc.ok);
    ASSERT_GE(voc.dropped.size(), 3u);
    EXPECT_EQ(voc.dropped[0] + "," + voc.dropped[1] + "," + voc.dropped[2], "title,artist,album");
}

// A target without tags drops them, and says which; one with tags keeps them.
TEST_F(SoundTags, WhatATargetCannotHoldIsNamed) {
    const fs::path flac = dir_ / "tagged.flac";
    ASSERT_TRUE(encoded((dir_ / "tagged.wav"), flac));
    expect_tags(flac);
    const tmsound::SoundResult plain = tmsound::convert_sound({flac, dir_ / "plain.au"});
    ASSERT_TRUE(plain) << plain.error;
    EXPECT_EQ(plain.dropped, (std::vector<std::string>{"title", "artist", "album", "albumArtist", "track", "disc",
                                                       "year", "genre", "comment", "replayGain", "cover"}));
    const tmsound::SoundResult copy = tmsound::convert_sound({flac, dir_ / "copy.aiff"});
    ASSERT_TRUE(copy) << copy.error;
    EXPECT_TRUE(copy.dropped.empty());
    expect_tags(dir_ / "copy.aiff");
    // A cover MP4 cannot label (GIF and BMP it can; not WebP) stays behind, named.
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-i", (dir_ / "sweep.wav").string(), "-metadata", "title=x",
                           (dir_ / "plain.flac").string()})
                  .status,
              0);
    ASSERT_EQ(run_program({"metaflac", "--import-picture-from=3|image/webp||32x32x24|" + (dir_ / "cover.jpg").string(),
                           (dir_ / "plain.flac").string()})
                  .status,
              0);
    const tmsound::SoundResult webp =
        tmsound::encode_sound((dir_ / "plain.flac").string(), (dir_ / "webp.m4a").string());
    ASSERT_TRUE(webp.ok) << webp.error;
    EXPECT_EQ(webp.dropped, std::vector<std::string>{"cover"});
    EXPECT_EQ(tag(probe(dir_ / "webp.m4a"), {"title"}), "x");
}

}  // namespace
