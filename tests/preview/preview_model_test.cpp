// The preview model with the real decoding program: pictures of the imaging library and
// of a home-computer format, an animation, a sound, a damaged file, a huge header; the
// cache, the "Reading..." state and the cancelling of a decoding that is not wanted any more.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "preview/preview_details.h"
#include "preview/preview_model.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

extern char** environ;

namespace tram::test {
namespace {

using preview::Kind;
using preview::PreviewModel;

void run(const std::vector<std::string>& argv) {
    ProgramRun r = run_program(argv);
    ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
}

// A Degas low-resolution picture: resolution word 0, sixteen palette words, 32000 bytes of
// four interleaved bit planes; the left half of every row in colour 1, the right in 2.
std::string degas_low() {
    std::string out(2, '\0');
    const uint16_t palette[16] = {0x000, 0x700, 0x070, 0x007};
    for (uint16_t c : palette) out += {char(c >> 8), char(c & 255)};
    for (int row = 0; row < 200; ++row)
        for (int group = 0; group < 20; ++group) {
            const bool left = group < 10;
            out += left ? std::string("\xff\xff\x00\x00\x00\x00\x00\x00", 8)
                        : std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8);
        }
    return out;
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string png_chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A well-formed PNG header of a 30000 x 30000 true-colour picture, with a few bytes of
// image data: decoding it whole would take gigabytes.
std::string huge_png() {
    std::string ihdr = be32(30000) + be32(30000) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string idat("\x78\x01\x01\x04\x00\xfb\xff\x00\x00\x00\x00\x00\x04\x00\x01", 15);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", idat) +
           png_chunk("IEND", "");
}

class PreviewModelTest : public TempFolder {
protected:
    PreviewModelTest() : TempFolder("preview") {}

    // Shows path and waits for its preview.
    const preview::PreviewInfo& previewOf(const std::string& name) {
        model.show(QString::fromStdString(at(name)));
        EXPECT_TRUE(wait_until([&] { return model.state() == PreviewModel::State::Ready; }, 30000)) << name;
        return model.info();
    }
    std::string details() const { return preview::detail_lines(model.info()).join('\n').toStdString(); }

    PreviewModel model{PreviewModel::Options{TM_PREVIEW}};
};

TEST_F(PreviewModelTest, PicturesThroughTheImagingLibraryAndTheHomeComputerRoute) {
    run({"convert", "-size", "640x400", "gradient:red-blue", at("wide.png")});
    run({"convert", "-delay", "10", "-size", "30x20", "xc:red", "xc:lime", "xc:blue", "xc:white", at("anim.gif")});
    std::ofstream(at("screen.pi1"), std::ios::binary) << degas_low();

    const auto& png = previewOf("wide.png");
    ASSERT_EQ(png.kind, Kind::Picture) << png.reason.toStdString();
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 400);
    EXPECT_EQ(png.frames, 1);
    EXPECT_EQ(png.fileSize, static_cast<qint64>(std::filesystem::file_size(at("wide.png"))));
    QImage shown(png.picture);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(480, 300));  // scaled to fit, the shape kept
    EXPECT_NE(details().find("PNG - Portable Network Graphic\n640 \u00d7 400 pixels"), std::string::npos) << details();

    const auto& gif = previewOf("anim.gif");
    ASSERT_EQ(gif.kind, Kind::Picture) << gif.reason.toStdString();
    EXPECT_EQ(gif.frames, 4);
    QImage first(gif.picture);
    ASSERT_EQ(first.size(), QSize(30, 20));
    EXPECT_EQ(QColor(first.pixel(5, 5)), QColor(Qt::red));  // the first frame, not a later one
    EXPECT_NE(details().find("4 frames"), std::string::npos);

    const auto& degas = previewOf("screen.pi1");
    ASSERT_EQ(degas.kind, Kind::Picture) << degas.reason.toStdString();
    EXPECT_EQ(degas.format, "PI1 - Atari Degas");
    EXPECT_EQ(degas.width, 320);
    EXPECT_EQ(degas.height, 200);
    QImage atari(degas.picture);
    ASSERT_FALSE(atari.isNull());
    const QColor left(atari.pixel(10, 100)), right(atari.pixel(atari.width() - 10, 100));
    EXPECT_GT(left.red(), 200);  // palette entry 1: red
    EXPECT_LT(left.green(), 50);
    EXPECT_GT(right.green(), 200);  // palette entry 2: green
    EXPECT_LT(right.red(), 50);
}

TEST_F(PreviewModelTest, SoundDurationFormatAndPeaks) {
    // One second of silence, then half a second of a tone at half scale.
    run({"sox", "-n", "-r", "8000", "-c", "2", "-b", "16", at("quiet.wav"), "trim", "0", "1"});
    run({"sox", "-n", "-r", "8000", "-c", "2", "-b", "16", at("tone.wav"), "synth", "0.5", "sine", "440", "vol",
         "0.5"});
    run({"sox", at("quiet.wav"), at("tone.wav"), at("both.wav")});
    run({"sox", at("both.wav"), "-e", "u-law", at("both.au")});

    const auto& s = previewOf("both.wav");
    ASSERT_EQ(s.kind, Kind::Sound) << s.reason.toStdString();
    EXPECT_EQ(s.rate, 8000);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.bits, 16);
    EXPECT_DOUBLE_EQ(s.duration, 1.5);
    const int columns = static_cast<int>(s.peaks.size() / 2);
    ASSERT_GT(columns, 100);
    float quietMost = 0, toneMost = 0;
    for (int c = 0; c < columns; ++c) {
        const float most = std::max(-s.peaks[2 * c], s.peaks[2 * c + 1]);
        if (c < columns * 2 / 3 - 1) quietMost = std::max(quietMost, most);
        if (c > columns * 2 / 3 + 1) toneMost = std::max(toneMost, most);
    }
    EXPECT_LT(quietMost, 0.01);
    EXPECT_NEAR(toneMost, 0.5, 0.02);
    EXPECT_NE(details().find("8000 Hz, stereo\n1.50 s"), std::string::npos) << details();

    // Another sound format goes through the batch's own conversion first.
    const auto& au = previewOf("both.au");
    ASSERT_EQ(au.kind, Kind::Sound) << au.reason.toStdString();
    EXPECT_EQ(au.rate, 8000);
    EXPECT_NEAR(au.duration, 1.5, 0.01);
}

TEST_F(PreviewModelTest, TextShowsItsFirstLinesAndLineEnds) {
    std::ofstream(at("notes.txt"), std::ios::binary) << "first line\r\nsecond line\r\n";
    const auto& t = previewOf("notes.txt");
    ASSERT_EQ(t.kind, Kind::Text);
    EXPECT_EQ(t.lines, QStringList({"first line", "second line"}));
    EXPECT_EQ(t.lineEnding, preview::LineEnding::Dos);
    EXPECT_EQ(t.format, "TXT - text files -> text");
}

TEST_F(PreviewModelTest, DamagedFilesGiveTheBatchReason) {
    run({"convert", "-size", "64x64", "xc:red", at("whole.png")});
    std::string png = read_file(at("whole.png"));
    write_file(at("cut.png"), png.substr(0, png.size() / 2));
    write_file(at("cut.pi1"), degas_low().substr(0, 100));
    std::filesystem::create_directories(at("out"));
    for (const char* name : {"cut.png", "cut.pi1"}) {
        const auto& bad = previewOf(name);
        EXPECT_EQ(bad.kind, Kind::Unreadable) << name;
        ASSERT_FALSE(bad.reason.isEmpty()) << name;
        // What tramorine-batch says of the same file.
        ProgramRun batch = run_program({TM_BIN_DIR "/tramorine-batch", "--to", "PNG", "--out", at("out"), at(name)});
        EXPECT_NE((batch.out + batch.err).find(bad.reason.toStdString()), std::string::npos)
            << bad.reason.toStdString() << "\n"
            << batch.out << batch.err;
    }
}

TEST_F(PreviewModelTest, AHugeHeaderIsRefusedWithoutDecodingIt) {
    write_file(at("huge.png"), huge_png());
    const auto& huge = previewOf("huge.png");
    EXPECT_EQ(huge.kind, Kind::Unreadable);
    EXPECT_EQ(huge.width, 30000);
    EXPECT_EQ(huge.height, 30000);
    EXPECT_TRUE(huge.reason.contains("too large")) << huge.reason.toStdString();

    // The decoding program alone, with its peak memory.
    const std::string out = at("out");
    std::filesystem::create_directories(out);
    const std::string program = TM_PREVIEW, source = at("huge.png");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(source.c_str()),
                    const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "kilobytes";  // the picture alone is 2.7 GB
}

TEST_F(PreviewModelTest, RecentPreviewsAreKeptAndAChangedFileIsReadAgain) {
    run({"convert", "-size", "10x10", "xc:red", at("a.png")});
    run({"convert", "-size", "12x12", "xc:red", at("b.png")});
    previewOf("a.png");
    previewOf("b.png");
    model.show(QString::fromStdString(at("a.png")));
    EXPECT_EQ(model.state(), PreviewModel::State::Ready);  // at once, from the cache
    EXPECT_EQ(model.info().width, 10);
    EXPECT_EQ(model.cachedCount(), 2);
    run({"convert", "-size", "20x20", "xc:red", at("a.png")});
    std::filesystem::last_write_time(at("a.png"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    model.show(QString::fromStdString(at("b.png")));
    EXPECT_EQ(previewOf("a.png").width, 20);
}

TEST_F(PreviewModelTest, ASlowFileSaysReadingAndMovingOnKillsItsDecoding) {
    // A decoder that hangs in a program of its own, whose process id it leaves beside the source.
    const std::string slow = at("slow.sh");
    std::ofstream(slow) << "#!/bin/sh\nsleep 60 &\necho $! > \"$1.pid\"\nwait\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    run({"convert", "-size", "10x10", "xc:red", at("a.png")});
    PreviewModel hanging(PreviewModel::Options{QString::fromStdString(slow), 8, 50, 600000});
    std::vector<PreviewModel::State> states;
    QObject::connect(&hanging, &PreviewModel::changed, [&] { states.push_back(hanging.state()); });
    hanging.show(QString::fromStdString(at("a.png")));
    ASSERT_TRUE(wait_until([&] { return hanging.state() == PreviewModel::State::Reading; }));
    EXPECT_EQ(states.front(), PreviewModel::State::Waiting);
    std::string pidText;
    ASSERT_TRUE(wait_until([&] { return !(pidText = read_file(at("a.png.pid"))).empty(); }));
    const std::string proc = "/proc/" + std::to_string(std::stoi(pidText));
    ASSERT_TRUE(std::filesystem::exists(proc));
    hanging.show(QString());
    EXPECT_EQ(hanging.state(), PreviewModel::State::Empty);
    // Gone, or a zombie waiting for its parent to be reaped: no longer running.
    auto running = [&] {
        std::string stat = read_file(proc + "/stat");
        return !stat.empty() && stat.find(") Z") == std::string::npos;
    };
    EXPECT_TRUE(wait_until([&] { return !running(); }, 5000));
}

}  // namespace
}  // namespace tram::test
