// The pure parts of the preview: line endings and first lines, the WAV reader on damaged
// and unusual files, the size a header states.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "preview/header_size.h"
#include "preview/picture_preview.h"
#include "preview/preview_details.h"
#include "preview/sound_preview.h"
#include "preview/text_preview.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

using preview::LineEnding;

TEST(TextHead, LineEndingKinds) {
    struct Case {
        std::string text;
        bool complete;
        LineEnding ending;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo\n", true, LineEnding::Unix, {"one", "two"}},
        {"one\r\ntwo\r\n", true, LineEnding::Dos, {"one", "two"}},
        {"one\rtwo\r", true, LineEnding::Mac, {"one", "two"}},
        {"one\r\ntwo\nthree\r", true, LineEnding::Mixed, {"one", "two", "three"}},
        {"no ending", true, LineEnding::None, {"no ending"}},
        {"", true, LineEnding::None, {}},
        // A head that ends between the CR and the LF of a DOS file is no Mac line.
        {"one\r\ntwo\r", false, LineEnding::Dos, {"one", "two"}},
        {"\n\n", true, LineEnding::Unix, {"", ""}},
    };
    for (const auto& c : cases) {
        auto head = preview::read_text_head(c.text, c.complete, 10, 100);
        EXPECT_EQ(head.ending, c.ending) << c.text;
        EXPECT_EQ(head.lines, c.lines) << c.text;
    }
}

TEST(TextHead, KeepsFewLinesOfBoundedLengthButCountsEveryEnding) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += std::string(300, 'x') + "\r\n";
    text += "last\n";
    auto head = preview::read_text_head(text, true, 3, 20);
    ASSERT_EQ(head.lines.size(), 3u);
    EXPECT_EQ(head.lines[0], std::string(20, 'x'));
    EXPECT_EQ(head.ending, LineEnding::Mixed);
}

TEST(TextHead, LatinOneAndControlCharactersAreShownReadably) {
    EXPECT_EQ(preview::display_line("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(preview::display_line("caf\xe9"), QString::fromLatin1("caf\xe9"));
    EXPECT_EQ(preview::display_line(std::string("a\tb\x01", 4)), QStringLiteral("a\tb\ufffd"));
}

// A RIFF WAVE file: a format chunk with tag, channels, rate, bits, then a data chunk of
// declared size (which may lie) holding data.
std::string wav(int tag, int channels, int rate, int bits, const std::string& data,
                std::uint32_t declared = UINT32_MAX) {
    auto u16 = [](int v) { return std::string{char(v & 255), char((v >> 8) & 255)}; };
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char((v >> 24) & 255)};
    };
    const int align = channels * ((bits + 7) / 8);
    std::string fmt = u16(tag) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "LIST" + u32(3) + "abc" + std::string(1, '\0') +
                       "data" + u32(declared == UINT32_MAX ? data.size() : declared) + data;
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

class WavReader : public TempFolder {};

TEST_F(WavReader, DecodesEightBitUnsignedAndSkipsOddChunks) {
    // 8 frames of 8-bit mono: silence, then full scale both ways.
    write_file(at("a.wav"), wav(1, 1, 8000, 8, std::string("\x80\x80\x80\x80\xff\x00\xff\x00", 8)));
    preview::SoundSummary s;
    std::string why;
    ASSERT_TRUE(preview::read_wav_summary(at("a.wav"), 2, &s, &why)) << why;
    EXPECT_EQ(s.frames, 8u);
    EXPECT_EQ(s.encoding, "PCM");
    ASSERT_EQ(s.peaks.size(), 4u);
    EXPECT_FLOAT_EQ(s.peaks[0], 0.0f);
    EXPECT_FLOAT_EQ(s.peaks[1], 0.0f);
    EXPECT_FLOAT_EQ(s.peaks[2], -1.0f);
    EXPECT_NEAR(s.peaks[3], 1.0f, 0.01);
}

TEST_F(WavReader, ADataChunkClaimingMoreThanTheFileIsCutToTheFile) {
    // 24-bit stereo, two frames there, a million claimed.
    std::string data = std::string("\x00\x00\x40", 3) + std::string("\x00\x00\xc0", 3) +
                       std::string("\x00\x00\x00", 3) + std::string("\x00\x00\x00", 3);
    write_file(at("b.wav"), wav(1, 2, 44100, 24, data, 1000000));
    preview::SoundSummary s;
    std::string why;
    ASSERT_TRUE(preview::read_wav_summary(at("b.wav"), 100, &s, &why)) << why;
    EXPECT_EQ(s.frames, 2u);
    EXPECT_EQ(s.bits, 24);
    ASSERT_EQ(s.peaks.size(), 4u);
    EXPECT_FLOAT_EQ(s.peaks[0], -0.5f);
    EXPECT_FLOAT_EQ(s.peaks[1], 0.5f);
}

TEST_F(WavReader, RefusesWhatItCannotDecode) {
    write_file(at("adpcm.wav"), wav(2, 1, 8000, 4, std::string(64, '\x11')));
    write_file(at("short.wav"), "RIFF\x04\0\0\0WAVE");
    write_file(at("zero.wav"), wav(1, 0, 8000, 16, std::string(8, '\0')));
    for (const char* name : {"adpcm.wav", "short.wav", "zero.wav", "missing.wav"}) {
        preview::SoundSummary s;
        std::string why;
        EXPECT_FALSE(preview::read_wav_summary(at(name), 10, &s, &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

TEST_F(WavReader, HeaderSizeOfEachFormat) {
    write_file(at("a.gif"), std::string("GIF89a\x30\x75\x30\x75", 10) + std::string(20, '\0'));
    // BMP, top-down (negative height).
    std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string("\x30\x75\0\0", 4) +
                      std::string("\xd0\x8a\xff\xff", 4) + std::string(40, '\0');
    write_file(at("a.bmp"), bmp);
    // JPEG: an APP0 marker, then a baseline frame header 20000 high, 30000 wide.
    std::string jpeg =
        std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x4e\x20\x75\x30", 17) + std::string(20, '\0');
    write_file(at("a.jpg"), jpeg);
    write_file(at("a.txt"), "plain text, not a picture");
    struct Case {
        const char* name;
        bool known;
        long long width, height;
    };
    for (const Case& c : {Case{"a.gif", true, 30000, 30000}, Case{"a.bmp", true, 30000, 30000},
                          Case{"a.jpg", true, 30000, 20000}, Case{"a.txt", false, 0, 0}}) {
        preview::HeaderSize size;
        EXPECT_EQ(preview::read_header_size(at(c.name), &size), c.known) << c.name;
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
    }
}

class PictureLimit : public TempFolder {};

// Above the pixel limit a JPEG is decoded reduced by its reader; other formats are refused
// from their header alone.
TEST_F(PictureLimit, LargeJpegReadReducedOthersRefused) {
    for (const char* name : {"big.jpg", "big.png"})
        ASSERT_EQ(run_program({"convert", "-size", "800x600", "gradient:red-blue", at(name)}).status, 0);
    const preview::PictureLimits limits{64, 100000};  // 800 x 600 is beyond
    preview::PictureSummary jpeg, png;
    std::string why;
    ASSERT_EQ(preview::make_picture_preview(at("big.jpg"), at("jpg.png"), limits, &jpeg, &why),
              preview::PictureResult::Made)
        << why;
    EXPECT_EQ(jpeg.width, 800);  // the picture's own size, not the reduced one
    EXPECT_EQ(jpeg.height, 600);
    EXPECT_EQ(run_program({"identify", "-format", "%w %h", at("jpg.png")}).out, "64 48");
    EXPECT_EQ(preview::make_picture_preview(at("big.png"), at("png.png"), limits, &png, &why),
              preview::PictureResult::TooLarge);
    EXPECT_EQ(why, "the picture is too large to preview (800 x 600 pixels)");
    EXPECT_FALSE(std::filesystem::exists(at("png.png")));
}

// A camera picture tagged "turned right" is shown upright, with its upright size.
TEST_F(PictureLimit, CameraOrientationIsApplied) {
    ASSERT_EQ(run_program({"convert", "-size", "40x20", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 9,9",
                           at("turned.jpg")})
                  .status,
              0);
    ASSERT_EQ(run_program({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", at("turned.jpg")}).status,
              0);
    preview::PictureSummary summary;
    std::string why;
    ASSERT_EQ(preview::make_picture_preview(at("turned.jpg"), at("shown.png"), {64, 100000}, &summary, &why),
              preview::PictureResult::Made)
        << why;
    EXPECT_EQ(summary.width, 20);
    EXPECT_EQ(summary.height, 40);
    EXPECT_EQ(run_program({"identify", "-format", "%w %h", at("shown.png")}).out, "20 40");
    // The red corner, top left as stored, is top right once turned.
    EXPECT_EQ(run_program({"convert", at("shown.png"), "-format", "%[fx:p{15,2}.r>0.8&&p{15,2}.b<0.2]", "info:"}).out,
              "1");
}

TEST(PreviewDetails, DurationsAndSizes) {
    EXPECT_EQ(preview::duration_text(1.5), "1.50 s");
    EXPECT_EQ(preview::duration_text(62.5), "1:02.5");
    EXPECT_EQ(preview::duration_text(3723), "1:02:03");
    EXPECT_EQ(preview::size_text(579), "579 bytes");
    EXPECT_EQ(preview::size_text(49152), "48.0 KiB");
}

}  // namespace
}  // namespace tram::test
