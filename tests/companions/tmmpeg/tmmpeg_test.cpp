// Tmmpeg: parameter file + numbered PPM frames -> MPEG film, read back with libavformat.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "av_probe.h"
#include "tests/support/files.h"
#include "tmmpeg/mpeg_params.h"
#include "tests/support/written.h"
#include "tmmpeg/tmmpeg.h"

namespace fs = std::filesystem;

namespace {

using avtest::fresh_folder;

// n frames of a moving gradient, "Tramorine%04d.ppm" from 0.
void write_frames(const fs::path& dir, int n, int w, int h) {
    for (int f = 0; f < n; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Tramorine%04d.ppm", f);
        std::ofstream out(dir / name, std::ios::binary);
        out << "P6\n# test frame\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char rgb[3] = {static_cast<char>((x + 8 * f) & 255), static_cast<char>(y & 255),
                               static_cast<char>((x * y / 4) & 255)};
                out.write(rgb, 3);
            }
    }
}

struct ParOptions {
    bool mpeg1 = false;
    int frames = 10;
    int width = 64, height = 48;
    int aspect = 2;
    int frameRate = 3;
    int progressive = 1;
};

// The 55 lines of the encoder parameter file as the converter writes them.
std::string parameter_text(const std::string& pattern, const ParOptions& o) {
    bool m1 = o.mpeg1;
    char buf[4096];
    std::snprintf(buf, sizeof buf,
                  "MPEG: converted by Tramorine\n%s\n-\n-\n-\n\n2\n%u\n0\n00:00:00:00\n%d\n3\n%d\n0\n%u\n%u\n"
                  "%d\n%d\n%.1f\n%d\n0\n%d\n4\n8\n%d\n1\n%d\n5\n5\n%d\n%u\n%u\n0\n%d\n"
                  "%d %d %d\n0 0 0\n%d %d %d\n%d 0 0\n0 0 0\n0\n%d\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"
                  "2 2 11 11\n1 1 3 3\n1 1 7 7\n1 1 7 7\n1 1 3 3\n",
                  pattern.c_str(), o.frames, m1 ? 12 : 15, m1 ? 1 : 0, o.width, o.height, m1 ? 14 : o.aspect,
                  o.frameRate, m1 ? 1152000.0 : 5000000.0, m1 ? 20 : 112, m1 ? 1 : 0, o.progressive, m1 ? 1 : 2,
                  m1 ? 5 : 4, o.width, o.height, m1 ? 0 : 1, m1, m1, m1, !m1, !m1, !m1, !m1, m1 ? 1 : 0);
    return buf;
}

fs::path write_par(const fs::path& dir, const std::string& text) {
    fs::path par = dir / "ZIroro.par";
    std::ofstream(par, std::ios::binary) << text;
    return par;
}

}  // namespace

TEST(TmmpegParams, TheFiftyFiveLinesOfTheWrittenFormatParse) {
    tmmpeg::MpegParams p;
    std::string error;
    ParOptions o;
    o.width = 322;
    o.height = 242;
    ASSERT_TRUE(tmmpeg::parse_params(parameter_text("/t/Tramorine%04d.ppm", o), p, error)) << error;
    EXPECT_EQ(p.framePattern, "/t/Tramorine%04d.ppm");
    EXPECT_EQ(p.frameCount, 10);
    EXPECT_EQ(p.gopSize, 15);
    EXPECT_EQ(p.ipDistance, 3);
    EXPECT_EQ(p.width, 322);
    EXPECT_EQ(p.height, 242);
    EXPECT_DOUBLE_EQ(p.bitRate, 5000000.0);
    EXPECT_EQ(p.vbvSize, 112);
    EXPECT_EQ(p.intraVlc[0], 1);
    EXPECT_EQ(p.qscaleType[2], 1);
    EXPECT_EQ(p.motion[0][2], 11);
    EXPECT_EQ(p.motion[4][1], 1);
}

TEST(TmmpegParams, MissingLinesAndBadNumbersAreRefused) {
    tmmpeg::MpegParams p;
    std::string error;
    std::string text = parameter_text("f%04d.ppm", {});
    // Cut after line 40.
    size_t pos = 0;
    for (int i = 0; i < 40; ++i) pos = text.find('\n', pos) + 1;
    EXPECT_FALSE(tmmpeg::parse_params(text.substr(0, pos), p, error));
    EXPECT_NE(error.find("40 lines"), std::string::npos);
    std::string bad = text;
    bad.replace(bad.find("\n64\n"), 4, "\nabc\n");
    EXPECT_FALSE(tmmpeg::parse_params(bad, p, error));
    EXPECT_NE(error.find("line 15"), std::string::npos);
}

TEST(TmmpegParams, FrameNamesFromThePattern) {
    struct Case {
        const char* pattern;
        int n;
        const char* name;
    };
    const Case cases[] = {
        {"/tmp/Tramorine%04d.ppm", 7, "/tmp/Tramorine0007.ppm"},
        {"/tmp/Tramorine%04d.ppm", 12345, "/tmp/Tramorine12345.ppm"},
        {"f%d.ppm", 3, "f3.ppm"},
        {"100%%/f%03d.ppm", 5, "100%/f005.ppm"},
        {"f%s.ppm", 1, ""},
        {"f%d%d.ppm", 1, ""},
        {"plain.ppm", 1, ""},
        {"f%n.ppm", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tmmpeg::frame_name(c.pattern, c.n), c.name) << c.pattern;
}

TEST(Tmmpeg, TenFramesBecomeAnMpeg2ProgramStreamOfTenFrames) {
    fs::path dir = fresh_folder("tmmpeg-mpeg2");
    write_frames(dir, 10, 321, 241);
    ParOptions o;
    o.width = 322;
    o.height = 242;
    fs::path par = write_par(dir, parameter_text((dir / "Tramorine%04d.ppm").string(), o));
    fs::path target = dir / "film.mpg";
    ASSERT_TRUE(tram::test::written(tmmpeg::encode_from_parameters(par, target.string())));
    avtest::Probe probe = avtest::probe(target);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.format, "mpeg");
    ASSERT_EQ(probe.streams.size(), 1u);
    const avtest::StreamInfo* v = probe.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->codec, "mpeg2video");
    EXPECT_EQ(v->frames, 10);
    EXPECT_EQ(v->width, 322);
    EXPECT_EQ(v->height, 242);
    // Nothing but the frames, the parameter file and the film is left in the folder.
    EXPECT_EQ(avtest::files_in(dir).size(), 12u);
    // Each picture is its frame, as near as the coding allows: the frames' wrapping
    // gradients code to about 17 dB, a grey or black picture would be near 10 dB or below.
    const auto pictures = avtest::decoded_pictures(target.string(), dir / "decoded");
    ASSERT_EQ(pictures.size(), 10u);
    for (int f = 0; f < 10; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Tramorine%04d.ppm", f);
        const double psnr = avtest::psnr_db(avtest::read_ppm((dir / name).string()), pictures[size_t(f)]);
        EXPECT_GT(psnr, 14.0) << name;
    }
}

TEST(Tmmpeg, Mpeg1FlagGivesMpeg1VideoAtTheCodedRate) {
    fs::path dir = fresh_folder("tmmpeg-mpeg1");
    write_frames(dir, 10, 64, 48);
    ParOptions o;
    o.mpeg1 = true;
    o.frameRate = 5;  // 30 frames per second
    fs::path par = write_par(dir, parameter_text((dir / "Tramorine%04d.ppm").string(), o));
    fs::path target = dir / "film.mpg";
    ASSERT_TRUE(tram::test::written(tmmpeg::encode_from_parameters(par, target.string())));
    AVFormatContext* ctx = nullptr;
    ASSERT_GE(avformat_open_input(&ctx, target.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
    ASSERT_EQ(ctx->nb_streams, 1u);
    EXPECT_EQ(ctx->streams[0]->codecpar->codec_id, AV_CODEC_ID_MPEG1VIDEO);
    AVRational rate = ctx->streams[0]->r_frame_rate;
    EXPECT_EQ(rate.num / rate.den, 30);
    avformat_close_input(&ctx);
    EXPECT_EQ(avtest::probe(target).first(AVMEDIA_TYPE_VIDEO)->frames, 10);
}

TEST(Tmmpeg, VideoExtensionsGetAnElementaryStream) {
    fs::path dir = fresh_folder("tmmpeg-es");
    write_frames(dir, 10, 64, 48);
    ParOptions o;
    o.progressive = 0;  // interlaced MPEG-2
    fs::path par = write_par(dir, parameter_text((dir / "Tramorine%04d.ppm").string(), o));
    fs::path target = dir / "film.m2v";
    ASSERT_TRUE(tram::test::written(tmmpeg::encode_from_parameters(par, target.string())));
    avtest::Probe probe = avtest::probe(target);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.format, "mpegvideo");
    const avtest::StreamInfo* v = probe.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->codec, "mpeg2video");
    EXPECT_EQ(v->frames, 10);
    EXPECT_EQ(v->fieldOrder, AV_FIELD_TT);
}

TEST(Tmmpeg, FailuresWriteNothingAndKeepAnExistingTarget) {
    fs::path dir = fresh_folder("tmmpeg-fail");
    write_frames(dir, 10, 64, 48);
    fs::path target = dir / "film.mpg";
    std::ofstream(target) << "old film";
    std::string pattern = (dir / "Tramorine%04d.ppm").string();

    struct Case {
        const char* what;
        std::string text;
    };
    ParOptions missingFrame;
    missingFrame.frames = 11;
    ParOptions badRate;
    badRate.frameRate = 0;
    ParOptions noFrames;
    noFrames.frames = 0;
    std::string full = parameter_text(pattern, {});
    const Case cases[] = {
        {"a frame is missing", parameter_text(pattern, missingFrame)},
        {"frame rate code 0", parameter_text(pattern, badRate)},
        {"no frames", parameter_text(pattern, noFrames)},
        {"truncated file", full.substr(0, full.size() / 2)},
        {"pattern with a string conversion", parameter_text(dir.string() + "/%s%04d.ppm", {})},
    };
    for (const auto& c : cases) {
        fs::path par = write_par(dir, c.text);
        EXPECT_FALSE(tmmpeg::encode_from_parameters(par, target.string()).ok) << c.what;
        EXPECT_EQ(tram::test::read_file(target), "old film") << c.what;
        EXPECT_EQ(avtest::files_in(dir).size(), 12u) << c.what;  // no temporary left
    }
    // A corrupt frame.
    std::ofstream(dir / "Tramorine0004.ppm", std::ios::binary) << "P6\n64 48\n255\nshort";
    fs::path par = write_par(dir, full);
    EXPECT_FALSE(tmmpeg::encode_from_parameters(par, target.string()).ok);
    EXPECT_EQ(avtest::files_in(dir).size(), 12u);
    EXPECT_FALSE(tmmpeg::encode_from_parameters((dir / "none.par"), target.string()).ok);
}

TEST(Tmmpeg, QuantiserMatrixFilesAreReadAndChecked) {
    fs::path dir = fresh_folder("tmmpeg-matrix");
    write_frames(dir, 10, 64, 48);
    std::string text = parameter_text((dir / "Tramorine%04d.ppm").string(), {});
    auto with_matrix = [&](const std::string& values) {
        std::ofstream(dir / "intra.mat") << values;
        std::string t = text;
        size_t line4 = t.find("\n-\n-\n-\n") + 3;  // line 4: the intra matrix
        t.replace(line4, 1, (dir / "intra.mat").string());
        return write_par(dir, t);
    };
    std::string flat;
    for (int i = 0; i < 64; ++i) flat += (i % 8 ? " " : "\n") + std::to_string(16 + i);
    fs::path target = dir / "film.mpg";
    ASSERT_TRUE(tram::test::written(tmmpeg::encode_from_parameters(with_matrix(flat), target.string())));
    EXPECT_EQ(avtest::probe(target).first(AVMEDIA_TYPE_VIDEO)->frames, 10);
    // The sequence header says it loads its own intra matrix (the bit after 62 bits).
    std::string bytes = tram::test::read_file(target);
    size_t header = bytes.find(std::string("\0\0\1\xb3", 4));
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ((static_cast<unsigned char>(bytes[header + 11]) >> 1) & 1, 1);
    fs::remove(target);
    const tram::WriteResult shortMatrix = tmmpeg::encode_from_parameters(with_matrix("16 16 16"), target.string());
    EXPECT_FALSE(shortMatrix.ok);
    EXPECT_NE(shortMatrix.error.find("64 values"), std::string::npos) << shortMatrix.error;
    EXPECT_FALSE(fs::exists(target));
}
