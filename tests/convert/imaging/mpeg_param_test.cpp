// The MPEG encoder parameter file: 55 lines, LF only, the MPEG-1 and MPEG-2 values.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <tuple>

#include "../../companions/tmgraph/image_tools.h"
#include "convert/routes/mpeg_param.h"

using namespace tram;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "the last line has no line feed";
    return lines;
}

TEST(MpegParam, FiftyFiveLinesEndedByLineFeedOnly) {
    MpegSettings m;
    std::string text = mpeg_parameter_text(m, "/tmp/w/Tramorine%04d.ppm", 10, 320, 240);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    auto l = lines_of(text);
    ASSERT_EQ(l.size(), 55u);
    EXPECT_EQ(l[0], "MPEG: converted by Tramorine");
    EXPECT_EQ(l[1], "/tmp/w/Tramorine%04d.ppm");
    EXPECT_EQ(l[2], "-");
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], "2");
    EXPECT_EQ(l[7], "10");
    EXPECT_EQ(l[9], "00:00:00:00");
    EXPECT_EQ(l[50], "2 2 11 11");
    EXPECT_EQ(l[54], "1 1 3 3");
}

TEST(MpegParam, MpegOneAndMpegTwoLines) {
    struct Line {
        int number;  // 1-based
        const char* mpeg1;
        const char* mpeg2;
    };
    // Out-of-list values (aspect 7, colours 3, top field 0) give square pixels and
    // "unspecified"; "Standard cinéma" (stored 3) is 24 frames a second (code 2).
    const Line kLines[] = {
        {11, "12", "15"},
        {13, "1", "0"},
        {17, "1", "1"},
        {18, "2", "2"},
        {19, "1152000.0", "5000000.0"},
        {20, "20", "112"},
        {22, "1", "0"},
        {27, "1", "2"},
        {28, "2", "2"},
        {30, "2", "2"},
        {34, "0", "0"},
        {35, "1 1 1", "0 0 0"},
        {37, "0 0 0", "1 1 1"},
        {38, "0 0 0", "1 0 0"},
        {41, "1", "0"},
    };
    MpegSettings one, two;
    one.MPEG_1 = 1;
    one.aspect_ratio = two.aspect_ratio = 7;
    one.frame_rate_code = two.frame_rate_code = 3;
    one.color_primaries = two.color_primaries = 3;
    auto l1 = lines_of(mpeg_parameter_text(one, "p", 1, 16, 16));
    auto l2 = lines_of(mpeg_parameter_text(two, "p", 1, 16, 16));
    for (const Line& line : kLines) {
        EXPECT_EQ(l1[line.number - 1], line.mpeg1) << "line " << line.number;
        EXPECT_EQ(l2[line.number - 1], line.mpeg2) << "line " << line.number;
    }
    MpegSettings interlaced;
    interlaced.interlaced_video = 1;
    EXPECT_EQ(lines_of(mpeg_parameter_text(interlaced, "p", 1, 16, 16))[24], "1");
    EXPECT_EQ(l2[24], "0");
}

TEST(MpegParam, EveryFrameRateEntryWritesTheRateItNames) {
    // Entry (stored code), sequence header code, time code.
    const std::tuple<uint32_t, const char*, const char*> rows[] = {
        {1, "1", "00:00:00:00"},  // NTSC encapsulated film, 23.976
        {2, "4", "00:00:00:00"},  // NTSC video, 29.97
        {3, "2", "00:00:00:00"},  // Standard cinéma, 24
        {4, "3", "00:00:00:00"},  // PAL video (625/50), 25
        {5, "6", "00:00:00:00"},  // progressive PAL, 50
        {6, "7", "00:00:00:00"},  // NTSC double frame, 59.94
        {7, "4", "00:00:00;00"},  // NTSC drop frame video, 29.97 with a drop-frame time code
    };
    for (auto [stored, code, timecode] : rows) {
        MpegSettings m;
        m.frame_rate_code = stored;
        auto l = lines_of(mpeg_parameter_text(m, "p", 1, 16, 16));
        EXPECT_EQ(l[17], code) << stored;
        EXPECT_EQ(l[9], timecode) << stored;
    }
}

TEST(MpegParam, StreamFieldsFollowTheSettings) {
    MpegSettings m;
    m.profile_id = 5;  // Simple: no B pictures
    m.level_id = 6;
    m.color_primaries = 5;
    m.trans_characteristics = 8;
    m.matrix_coeff = 4;
    m.intra_dc_precision = 3;  // 10 bits
    m.top_field = 1;
    m.aspect_ratio = 3;
    auto l = lines_of(mpeg_parameter_text(m, "p", 1, 320, 240, 3000000.0f));
    const std::pair<int, const char*> lines[] = {{12, "1"}, {17, "3"}, {19, "3000000.0"}, {23, "5"}, {24, "6"},
                                                 {28, "5"}, {29, "8"}, {30, "4"},         {33, "2"}, {34, "1"}};
    for (auto [number, value] : lines) EXPECT_EQ(l[number - 1], value) << "line " << number;
    EXPECT_EQ(l[19], "112");
    EXPECT_EQ(lines_of(mpeg_parameter_text(m, "p", 1, 320, 240, 80000000.0f))[19], "598")
        << "the buffer grows with the bit rate";
    // MPEG-1 tags the pixel: 640x480 shown 4:3 has square pixels, 352x288 the 625-line shape.
    m.MPEG_1 = 1;
    m.aspect_ratio = 2;
    EXPECT_EQ(lines_of(mpeg_parameter_text(m, "p", 1, 640, 480))[16], "1");
    EXPECT_EQ(lines_of(mpeg_parameter_text(m, "p", 1, 352, 288))[16], "8");
    m.aspect_ratio = 1;
    EXPECT_EQ(lines_of(mpeg_parameter_text(m, "p", 1, 352, 288))[16], "1");
}

TEST(MpegParam, OddSizesAreRoundedUp) {
    auto l = lines_of(mpeg_parameter_text(MpegSettings{}, "p", 1, 321, 241));
    EXPECT_EQ(l[14], "322");
    EXPECT_EQ(l[30], "322");
    EXPECT_EQ(l[15], "242");
    EXPECT_EQ(l[31], "242");
}

TEST(MpegParam, NamesWithATrailingSeparator) {
    EXPECT_EQ(mpeg_frame_pattern("/tmp/"), "/tmp/Tramorine%04d.ppm");
    EXPECT_EQ(mpeg_frame_pattern("/tmp"), "/tmp/Tramorine%04d.ppm");
    EXPECT_EQ(mpeg_frame_name("/tmp//w/", 12), "/tmp/w/Tramorine0012.ppm");
    EXPECT_EQ(mpeg_parameter_path("/out//films/a.mpg"), "/out/films/ZIroro.par");
    EXPECT_EQ(mpeg_parameter_path("/a.mpg"), "/ZIroro.par");
}

class Recorder : public MpegEncoder {
public:
    std::string file, text, target;
    int encode(const std::string& parameterFile, const std::string& targetPath) override {
        file = parameterFile;
        text = imgtest::read_file(parameterFile);
        target = targetPath;
        return 1;
    }
};

TEST(MpegParam, EncodingStepWritesRunsAndRemovesTheFile) {
    std::string dir = imgtest::make_folder("mpeg-step");
    std::string frame = dir + "/Tramorine0000.ppm";
    ASSERT_EQ(imgtest::run_program({"convert", "rose:", "-resize", "321x241!", frame}).status, 0);
    BatchState batch;
    batch.tempFolder = dir + "/";
    batch.selection.paths = {frame};
    Settings settings;
    settings.mpeg.MPEG_1 = 1;
    Recorder encoder;
    std::ofstream(dir + "/ZIroro.par") << "old";  // overwritten, then deleted
    EXPECT_EQ(mpeg_encode(settings, batch, dir + "/film.mpg", 25, encoder), 1);
    EXPECT_EQ(encoder.file, dir + "/ZIroro.par");
    EXPECT_EQ(encoder.target, dir + "/film.mpg");
    auto l = lines_of(encoder.text);
    ASSERT_EQ(l.size(), 55u);
    EXPECT_EQ(l[1], dir + "/Tramorine%04d.ppm");
    EXPECT_EQ(l[7], "25");
    EXPECT_EQ(l[14], "322");
    EXPECT_EQ(l[15], "242");
    EXPECT_FALSE(fs::exists(dir + "/ZIroro.par"));

    // An unreadable first frame: no file, no encoder.
    Recorder unused;
    batch.selection.paths = {dir + "/missing.ppm"};
    EXPECT_EQ(mpeg_encode(settings, batch, dir + "/film.mpg", 25, unused), 0);
    EXPECT_TRUE(unused.file.empty());
    // A target folder that does not exist: the file cannot be created.
    batch.selection.paths = {frame};
    EXPECT_EQ(mpeg_encode(settings, batch, dir + "/none/film.mpg", 25, unused), 0);
    EXPECT_TRUE(unused.file.empty());
}

}  // namespace
