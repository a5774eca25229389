// Whole batches through the driver on the real companions: multi-page faxes, PDF pages,
// the film of a selection, AVI and FLC frames, cursors both ways, metafiles at their size,
// the Tmmisc pre-conversions and the Spectrum targets.
#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <cstring>

#include "av_probe.h"
#include "catalogue/format_lists.h"
#include "convert/batch/driver.h"
#include "convert/routes/route_misc.h"
#include "im_tool.h"
#include "misc_builders.h"
#include "scripted_host.h"
#include "tmdib/tmdib.h"
#include "tmmisc/tmmisc.h"

using namespace misctest;

namespace tram {
namespace {

int target_index(const std::string& prefix) {
    const auto& items = target_list_items(TargetKind::Image);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].rfind(prefix, 0) == 0) return int(i);
    ADD_FAILURE() << "no target " << prefix;
    return 0;
}

class MiscBatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_folder("misc-batch");
        fs::create_directories(dir_ / "out");
    }
    BatchResult convert(std::vector<fs::path> sources, const std::string& target, const std::string& single = "") {
        state_.selection.paths.clear();
        for (auto& s : sources) state_.selection.paths.push_back(s.string());
        const int index = target_index(target);
        host_.list = {TargetKind::Image, index, target_list_items(TargetKind::Image)[size_t(index)]};
        return convert_batch(state_, settings_, host_, single, out().string());
    }
    fs::path out() const { return dir_ / "out"; }
    std::vector<std::string> out_files() const { return avtest::files_in(out()); }
    std::string in(const std::string& name) const { return (dir_ / name).string(); }
    // A picture made by ImageMagick.
    fs::path picture(const std::string& name, const std::string& colour, const std::string& size = "40x30") {
        EXPECT_TRUE(magick({"-size", size, "xc:" + colour, in(name)}));
        return dir_ / name;
    }
    // No work file of the batch is left in the temporary folder.
    void expect_no_work_files() {
        for (auto& e : fs::recursive_directory_iterator(fs::temp_directory_path()))
            if (e.is_regular_file()) {
                const std::string name = e.path().filename().string();
                EXPECT_FALSE(name.rfind("Tramorine", 0) == 0 && e.path().extension() == ".ppm") << e.path();
                EXPECT_FALSE(e.path().parent_path().filename().string().rfind("tramorine-", 0) == 0) << e.path();
            }
    }

    fs::path dir_;
    BatchState state_;
    Settings settings_;
    test::ScriptedHost host_;
};

// A Digifax fax of pages: each a 64-byte header ("PC Research, Inc" from byte 1) and a
// Group 3 page written by ImageMagick.
fs::path make_fax(MiscBatch* t, const fs::path& path, int pages) {
    std::string fax;
    for (int p = 0; p < pages; ++p) {
        const std::string g3 = (path.parent_path() / ("page" + std::to_string(p) + ".g3")).string();
        EXPECT_TRUE(magick({"-size", "1728x" + std::to_string(20 + 10 * p), "xc:white", "-fill", "black", "-draw",
                            "rectangle 0,0 100,9", "-monochrome", "fax:" + g3}));
        std::string header(64, '\0');
        std::memcpy(&header[1], "PC Research, Inc", 16);
        header[24] = p == 0 ? char(pages) : 0;
        header[26] = char(p + 1);
        header[28] = 1;
        fax += header + read_bytes(g3);
    }
    write_bytes(path, fax);
    (void)t;
    return path;
}

TEST_F(MiscBatch, ThreePageFaxGivesThreeNumberedTargetsAndEndsTheBatch) {
    fs::path fax = make_fax(this, dir_ / "letter.fax", 3);
    fs::path other = picture("other.png", "red");
    BatchResult r = convert({fax, other}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"letter_0000.png", "letter_0001.png", "letter_0002.png"}));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(size_of((out() / ("letter_000" + std::to_string(p) + ".png")).string()),
                  "1728 " + std::to_string(20 + 10 * p) + "\n");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    ASSERT_GE(host_.created.size(), 2u);
    EXPECT_EQ(host_.created.back(), (std::pair{ProgressBars::Two, 3}));
    ASSERT_TRUE(host_.dialog);
    EXPECT_EQ(host_.dialog->text(kCtlProgressCaption), fax.string() + " : 3 files");
    EXPECT_NE(host_.dialog->text(kCtlProgressText).find("letter_0002.png"), std::string::npos);
    EXPECT_TRUE(state_.selection.paths.empty());
    expect_no_work_files();
}

TEST_F(MiscBatch, OnePageFaxIsConvertedWholeWithoutParts) {
    fs::path fax = make_fax(this, dir_ / "note.fax", 1);
    BatchResult r = convert({fax}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"note.png"}));
    EXPECT_EQ(size_of((out() / "note.png").string()), "1728 20\n");
    EXPECT_EQ(r.result, 1);
    expect_no_work_files();
}

TEST_F(MiscBatch, AviOfFortyFramesToJpegNumbersAsEverySeries) {
    fs::path avi = dir_ / "clip.avi";
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=48x32:rate=25", "-frames:v", "40", "-c:v", "mjpeg", avi.string()}));
    BatchResult r = convert({avi}, "JPG");
    std::vector<std::string> expected;
    char name[32];
    for (int m = 0; m < 40; ++m) {
        std::snprintf(name, sizeof name, "clip%04d.jpg", m);
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(out_files(), expected);
    for (int m : {0, 9, 39}) {
        std::snprintf(name, sizeof name, "clip%04d.jpg", m);
        const std::string p = (out() / name).string();
        EXPECT_EQ(format_of(p), "JPEG\n");
        EXPECT_EQ(size_of(p), "48 32\n");
    }
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    EXPECT_EQ(host_.dialog->text(kCtlProgressText), "Convert frame #40 / 40");
    EXPECT_EQ(host_.dialog->fileBarRange, 40);
    expect_no_work_files();
}

TEST_F(MiscBatch, AviFramesMakeOneSingleTarget) {
    fs::path avi = dir_ / "clip.avi";
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=48x32:rate=25", "-frames:v", "6", "-c:v", "mjpeg", avi.string()}));
    state_.singleTarget = true;
    BatchResult r = convert({avi}, "GIF", "all");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"all.gif"}));
    EXPECT_EQ(run({"identify", "-format", "%n\n", (out() / "all.gif").string()}).substr(0, 2), "6\n");
    EXPECT_EQ(r.result, 1);
    expect_no_work_files();
}

// The frames FFmpeg's own program decodes from a film.
int ffprobe_frames(const fs::path& film) {
    const std::string n = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "csv=p=0", film.string()});
    return n.empty() ? -1 : std::stoi(n);
}

// Films as cameras write them: MPEG-4 Part 2 and MJPEG (full-range 4:2:2) with a
// soundtrack, one whose index is gone and one cut in the middle of its frames. Every frame
// the film holds is written.
TEST_F(MiscBatch, CameraAvisGiveEveryFrameTheyHold) {
    enum class Cut { None, NoIndex, Half };
    struct Case {
        const char* name;
        std::vector<std::string> codec;
        Cut cut;
    };
    const Case cases[] = {
        {"mpeg4", {"-c:v", "mpeg4", "-vtag", "XVID", "-c:a", "pcm_u8"}, Cut::None},
        {"mjpeg", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-c:a", "adpcm_ima_wav"}, Cut::None},
        {"noindex", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, Cut::NoIndex},
        {"half", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}, Cut::Half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directories(out());
        const fs::path made = dir_ / (std::string(c.name) + ".made.avi");
        std::vector<std::string> args{"-f",          "lavfi", "-i", "testsrc=size=64x48:rate=30", "-f", "lavfi", "-i",
                                      "sine=r=8000", "-t",    "2"};
        args.insert(args.end(), c.codec.begin(), c.codec.end());
        args.push_back(made.string());
        ASSERT_TRUE(avtest::run_ffmpeg(args));
        std::string bytes = read_bytes(made);
        if (c.cut == Cut::NoIndex) {
            const size_t index = bytes.rfind("idx1");
            ASSERT_NE(index, std::string::npos);
            bytes.resize(index);
            std::string size;
            put32(size, uint32_t(bytes.size() - 8));
            bytes.replace(4, 4, size);
        } else if (c.cut == Cut::Half) {
            bytes.resize(bytes.size() / 2);
        }
        const fs::path avi = dir_ / (std::string(c.name) + ".avi");
        write_bytes(avi, bytes);
        const int expected = ffprobe_frames(avi);
        ASSERT_GT(expected, 10);
        if (c.cut == Cut::None) {
            EXPECT_EQ(expected, 60);
        }
        BatchResult r = convert({avi}, "PNG");
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
        EXPECT_EQ(int(out_files().size()), expected);
        char number[16];
        std::snprintf(number, sizeof number, "%04d", expected - 1);
        const std::string last = (out() / (std::string(c.name) + number + ".png")).string();
        EXPECT_EQ(size_of(last), "64 48\n");
    }
    expect_no_work_files();
}

TEST_F(MiscBatch, TenPicturesMakeOneFilmOfTenFrames) {
    std::vector<fs::path> pictures;
    for (int i = 0; i < 10; ++i)
        pictures.push_back(
            picture("p" + std::to_string(i) + ".png", "rgb(" + std::to_string(20 * i) + ",80,160)", "64x48"));
    settings_.mpeg.frame_rate_code = 3;
    BatchResult r = convert(pictures, "MPG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"p0.mpg"}));
    avtest::Probe p = avtest::probe((out() / "p0.mpg").string());
    ASSERT_EQ(p.count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(p.streams[0].frames, 10);
    EXPECT_EQ(p.streams[0].width, 64);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    EXPECT_GE(host_.closed, 1);
    expect_no_work_files();
}

// A PDF of pages, each filled with one colour, written object by object.
std::string pdf_of_pages(const std::vector<std::string>& colours) {
    std::vector<std::string> objects;
    std::string kids;
    for (size_t i = 0; i < colours.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(colours.size()) + " >>");
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::string content = colours[i] + " rg 0 0 72 36 re f";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents " + std::to_string(4 + 2 * i) +
                          " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST_F(MiscBatch, PdfPagesBecomeOneTargetEach) {
    write_bytes(dir_ / "two.pdf", pdf_of_pages({"1 0 0", "0 0 1"}));
    BatchResult r = convert({dir_ / "two.pdf"}, "PNG");
    ASSERT_EQ(out_files().size(), 2u);
    EXPECT_EQ(pixel((out() / out_files()[0]).string(), 5, 5), "255,0,0");
    EXPECT_EQ(pixel((out() / out_files()[1]).string(), 5, 5), "0,0,255");
    EXPECT_TRUE(state_.extractAll);
    EXPECT_EQ(r.result, 1);
}

TEST_F(MiscBatch, CursorsAndAnimatedCursorsToPng) {
    tmdib::Picture p{16, 16, 1, 1, std::vector<uint32_t>(256, 0xFF00FF00u)};
    ASSERT_TRUE(tmdib::write_cursor(p, in("arrow.cur")).ok);
    std::string anih(36, '\0');
    anih[0] = 36;
    std::string cur = read_bytes(dir_ / "arrow.cur");
    std::string icon = "icon";
    put32(icon, uint32_t(cur.size()));
    icon += cur;
    std::string list = "LISTxxxxfram" + icon;
    for (int i = 0; i < 4; ++i) list[4 + i] = char((list.size() - 8) >> (8 * i) & 0xFF);
    std::string body = "ACONanih";
    put32(body, 36);
    body += anih + list;
    std::string riff = "RIFF";
    put32(riff, uint32_t(body.size()));
    write_bytes(dir_ / "busy.ani", riff + body);
    write_bytes(dir_ / "broken.cur", "\0\0\2\0\1\0garbage");
    BatchResult r = convert({dir_ / "arrow.cur", dir_ / "busy.ani", dir_ / "broken.cur"}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"arrow.png", "busy.png"}));
    for (const char* name : {"arrow.png", "busy.png"}) {
        EXPECT_EQ(size_of((out() / name).string()), "16 16\n");
        EXPECT_EQ(pixel((out() / name).string(), 5, 5), "0,255,0");
    }
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[2].status, FileStatus::NotWritten);
}

TEST_F(MiscBatch, PicturesToCursors) {
    fs::path png = picture("logo.png", "rgb(0,0,255)", "24x20");
    BatchResult r = convert({png}, "CUR");
    ASSERT_EQ(out_files(), (std::vector<std::string>{"logo.cur"}));
    EXPECT_EQ(format_of((out() / "logo.cur").string()), "CUR\n");
    const std::optional<tmdib::Picture> back = tmdib::read_cursor_file((out() / "logo.cur").string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 32);  // the icons' size
    EXPECT_EQ(back->height, 32);
    EXPECT_EQ(back->pixels[50], 0xFF0000FFu);
    EXPECT_EQ(r.result, 1);
}

TEST_F(MiscBatch, LegacyAndMetafileSourcesToCursors) {
    // A Degas picture made by netpbm, read through Tmgraphc; 320 x 200 becomes 32 x 32.
    ASSERT_TRUE(magick({"-size", "320x200", "xc:rgb(255,0,0)", "-depth", "8", in("red.ppm")}));
    write_bytes(dir_ / "red.pi1", run({"ppmtopi1", in("red.ppm")}));
    write_bytes(dir_ / "plan.wmf", red_left_half_wmf());
    host_.wmfSize = WmfSize{64, 32};
    BatchResult r = convert({dir_ / "red.pi1", dir_ / "plan.wmf"}, "CUR");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"plan.cur", "red.cur"}));
    for (auto& f : r.files) EXPECT_EQ(f.status, FileStatus::Written) << f.source << ": " << f.reason;
    EXPECT_EQ(size_of((out() / "red.cur").string()), "32 32\n");
    EXPECT_EQ(pixel((out() / "red.cur").string(), 16, 16), "255,0,0");
    EXPECT_EQ(size_of((out() / "plan.cur").string()), "32 32\n");  // drawn at 64 x 32, then the icons' size
    EXPECT_EQ(pixel((out() / "plan.cur").string(), 5, 16), "255,0,0");
    EXPECT_EQ(pixel((out() / "plan.cur").string(), 27, 16), "255,255,255");
}

TEST_F(MiscBatch, FlcFramesAreNumberedFromOne) {
    std::string palette;
    put16(palette, 1);
    palette += std::string("\0\0", 2);
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(0), char(255 - i)};
    std::vector<std::string> frames;
    for (int f = 0; f < 3; ++f) {
        std::vector<std::string> chunks;
        if (f == 0) chunks.push_back(sub_chunk(4, palette));
        chunks.push_back(sub_chunk(16, std::string(16 * 8, char(40 * f))));
        frames.push_back(frame_chunk(chunks));
    }
    write_bytes(dir_ / "spin.flc", flc_file(0xAF12, 3, 16, 8, frames));
    BatchResult r = convert({dir_ / "spin.flc"}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"spin.0001.png", "spin.0002.png", "spin.0003.png"}));
    EXPECT_EQ(pixel((out() / "spin.0003.png").string(), 3, 3), "80,0,175");
    EXPECT_EQ(r.result, 1);
    expect_no_work_files();
}

// A 640-pixel-wide FLC whose first frame brings its palette after the picture, written
// as run lengths of at most 127 pixels; every later frame is a copy chunk of v + i.
std::string wide_flc(int frames, const std::string& secondFrameChunk = "") {
    const int w = 640, h = 4;
    std::string brun;
    for (int y = 0; y < h; ++y) {
        brun += '\0';  // the packet count, not relied on
        for (int left = w; left > 0; left -= 127) {
            brun += char(std::min(left, 127));
            brun += char(10 + y);
        }
    }
    std::string palette;
    put16(palette, 1);
    palette += std::string("\0\0", 2);
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(255 - i), char(0)};
    std::vector<std::string> chunks{frame_chunk({sub_chunk(15, brun), sub_chunk(4, palette)})};
    for (int f = 1; f < frames; ++f) {
        std::string copy;
        for (int i = 0; i < w * h; ++i) copy += char((40 * f + i) & 0xFF);
        chunks.push_back(frame_chunk({f == 1 && !secondFrameChunk.empty() ? secondFrameChunk : sub_chunk(16, copy)}));
    }
    // The ring frame, which loops back to the first one, is not among the frames.
    chunks.push_back(frame_chunk({sub_chunk(13, "")}));
    return flc_file(0xAF12, frames, w, h, chunks);
}

TEST_F(MiscBatch, WideFlicWithItsPaletteAfterThePicture) {
    // The second frame's copy chunk says it is longer than its frame: FFmpeg's decoder reads
    // it as far as the frame goes.
    std::string copy;
    for (int i = 0; i < 640 * 4; ++i) copy += char((40 + i) & 0xFF);
    std::string overlong = sub_chunk(16, copy);
    overlong[0] = char(overlong[0] + 50);
    struct Case {
        const char* name;
        std::string bytes;
        int written;
        const char* warning;
    };
    const std::string cut = wide_flc(3);
    const Case cases[] = {
        {"plain", wide_flc(3), 3, ""},
        {"overlong", wide_flc(3, overlong), 3, ""},
        // Cut inside the third frame: neither decoder has it, and the user is told.
        {"cut", cut.substr(0, cut.size() - 1400), 2, "only 2 of its 3 frames could be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directories(out());
        write_bytes(dir_ / (std::string(c.name) + ".flc"), c.bytes);
        BatchResult r = convert({dir_ / (std::string(c.name) + ".flc")}, "PNG");
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
        EXPECT_NE(r.files[0].reason.find(c.warning), std::string::npos) << r.files[0].reason;
        ASSERT_EQ(int(out_files().size()), c.written);
        const std::string first = (out() / (std::string(c.name) + ".0001.png")).string();
        const std::string second = (out() / (std::string(c.name) + ".0002.png")).string();
        EXPECT_EQ(size_of(first), "640 4\n");
        // Palette entry i is (i, 255 - i, 0); line y of the first frame is index 10 + y.
        EXPECT_EQ(pixel(first, 639, 3), "13,242,0");
        EXPECT_EQ(pixel(second, 0, 0), "40,215,0");
        EXPECT_EQ(pixel(second, 639, 3), std::to_string((40 + 3 * 640 + 639) & 0xFF) + "," +
                                             std::to_string(255 - ((40 + 3 * 640 + 639) & 0xFF)) + ",0");
    }
    expect_no_work_files();
}

TEST_F(MiscBatch, MetafilesAreDrawnAtTheirSize) {
    write_bytes(dir_ / "plan.wmf", red_left_half_wmf());
    write_bytes(dir_ / "card.emf", red_left_half_emf(119, 59));
    host_.wmfSize = WmfSize{160, 90};
    BatchResult r = convert({dir_ / "plan.wmf", dir_ / "card.emf"}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"card.png", "plan.png"}));
    for (auto& f : r.files) EXPECT_EQ(f.status, FileStatus::Written) << f.source << ": " << f.reason;
    EXPECT_EQ(size_of((out() / "plan.png").string()), "160 90\n");
    EXPECT_EQ(pixel((out() / "plan.png").string(), 20, 45), "255,0,0");
    EXPECT_EQ(pixel((out() / "plan.png").string(), 140, 45), "255,255,255");
    EXPECT_EQ(size_of((out() / "card.png").string()), "120 60\n");
    EXPECT_EQ(pixel((out() / "card.png").string(), 10, 30), "255,0,0");
    EXPECT_EQ(pixel((out() / "card.png").string(), 110, 30), "255,255,255");
    EXPECT_EQ(r.result, 1);
}

// Bounds at the end of the integer range: nothing wraps into a negative size.
TEST_F(MiscBatch, EnhancedMetafileWithHugeBoundsDoesNotWrap) {
    write_bytes(dir_ / "huge.emf", red_left_half_emf(INT_MAX, INT_MAX));
    BatchResult r = convert({dir_ / "huge.emf"}, "PNG");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].reason.find("-2147483648"), std::string::npos) << r.files[0].reason;
}

TEST_F(MiscBatch, CancelInTheWmfPromptSkipsTheFile) {
    write_bytes(dir_ / "plan.wmf", red_left_half_wmf());
    host_.wmfSize.reset();
    BatchResult r = convert({dir_ / "plan.wmf"}, "PNG");
    EXPECT_TRUE(out_files().empty());
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Skipped);
}

TEST_F(MiscBatch, TmmiscSourcesThroughTheirIntermediates) {
    ASSERT_TRUE(magick({"-size", "5x4", "xc:rgb(255,255,0)", "BMP3:" + in("clip.bmp")}));
    const std::string dib = read_bytes(dir_ / "clip.bmp").substr(14);
    std::string clp;
    put16(clp, 0xC350);
    put16(clp, 1);
    put16(clp, 8);
    put32(clp, uint32_t(dib.size()));
    put32(clp, 4 + 89);
    clp += std::string(79, '\0') + dib;
    write_bytes(dir_ / "board.clp", clp);
    write_bytes(dir_ / "a.tap", test_tape(test_screen()));
    ASSERT_TRUE(tmmisc::convert(in("a.tap"), in("a.scr")).ok);
    ASSERT_TRUE(tmmisc::convert(in("a.scr"), in("a.prg")).ok);
    ASSERT_TRUE(tmmisc::convert(in("a.prg"), in("game.z80")).ok);
    write_bytes(dir_ / "drawing.awg", "an Ability Draw file, which Tramorine cannot read");
    BatchResult r = convert({dir_ / "board.clp", dir_ / "game.z80", dir_ / "drawing.awg"}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"board.png", "game.png"}));
    EXPECT_EQ(pixel((out() / "board.png").string(), 4, 3), "255,255,0");
    EXPECT_EQ(pixel((out() / "game.png").string(), 100, 77), test_screen_colour(100, 77));
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[2].status, FileStatus::NotWritten);
    EXPECT_NE(r.files[2].reason.find("cannot read"), std::string::npos);
}

TEST_F(MiscBatch, AtariAndSbigSourcesThroughIffAndFits) {
    std::string neo(4, '\0');
    for (int i = 0; i < 16; ++i) {
        neo += char(i == 1 ? 0x07 : 0);
        neo += '\0';
    }
    neo.resize(128, '\0');
    std::string screen(32000, '\0');
    for (size_t g = 0; g < 32000; g += 8) screen[g] = screen[g + 1] = char(0xFF);  // colour 1 everywhere
    write_bytes(dir_ / "atari.neo", neo + screen);
    std::string sbig = "ST-7 Image\n\rWidth = 8\n\rHeight = 6\n\rSat_level = 65535\n\rEnd\n\r\x1a";
    sbig.resize(2048, '\0');
    for (int v = 0; v < 48; ++v) put16(sbig, unsigned(v * 1000));
    write_bytes(dir_ / "sky.st7", sbig);
    BatchResult r = convert({dir_ / "atari.neo", dir_ / "sky.st7"}, "PNG");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"atari.png", "sky.png"}));
    for (auto& f : r.files) EXPECT_EQ(f.status, FileStatus::Written) << f.source << ": " << f.reason;
    EXPECT_EQ(size_of((out() / "atari.png").string()), "320 200\n");
    EXPECT_EQ(pixel((out() / "atari.png").string(), 10, 10), "255,0,0");
    EXPECT_EQ(size_of((out() / "sky.png").string()), "8 6\n");
}

TEST_F(MiscBatch, SpectrumTargetsRoundTrip) {
    // Black on white: a monochrome Spectrum screen keeps it.
    ASSERT_TRUE(
        magick({"-size", "256x192", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 127,191", in("half.png")}));
    for (const char* target : {"SCR", "SNA", "Z80", "ZX", "SP ", "SIT"}) {
        fs::remove_all(out());
        fs::create_directories(out());
        BatchResult r = convert({dir_ / "half.png"}, target);
        std::string ext = target;
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        ext.erase(ext.find_last_not_of(' ') + 1);
        const std::string written = (out() / ("half." + ext)).string();
        ASSERT_EQ(out_files(), (std::vector<std::string>{"half." + ext})) << target << ": " << r.files[0].reason;
        const std::string bmp = (dir_ / ("back-" + ext + ".bmp")).string();
        ASSERT_TRUE(tmmisc::convert(written, bmp).ok) << target;
        EXPECT_EQ(size_of(bmp), "256 192\n");
        // Black ink on white paper (the Spectrum's white, bright or not).
        auto white = [](const std::string& v) { return v == "255,255,255" || v == "215,215,215"; };
        EXPECT_EQ(pixel(bmp, 10, 100), "0,0,0") << target;
        EXPECT_TRUE(white(pixel(bmp, 240, 100))) << target;
        EXPECT_EQ(pixel(bmp, 127, 5), "0,0,0") << target;
        EXPECT_TRUE(white(pixel(bmp, 129, 5))) << target;
        EXPECT_EQ(r.result, 1);
    }
}

TEST_F(MiscBatch, AliceSoftAndFractintTargetsKeepThePicture) {
    // A 40 x 30 picture of four colours: PMS keeps its size and colours, POT its size.
    ASSERT_TRUE(
        magick({"-size", "40x30", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 19,14", "-fill", "lime", "-draw",
                "rectangle 20,15 39,29", "-fill", "white", "-draw", "rectangle 0,15 19,29", in("four.png")}));
    settings_.bmp.nbcolors = 16;
    settings_.bmp.compress = 1;
    for (const char* target : {"PMS", "POT"}) {
        fs::remove_all(out());
        fs::create_directories(out());
        BatchResult r = convert({dir_ / "four.png"}, target);
        std::string ext = target;
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        const std::string written = (out() / ("four." + ext)).string();
        ASSERT_EQ(out_files(), (std::vector<std::string>{"four." + ext})) << target << ": " << r.files[0].reason;
        const std::string back = (dir_ / ("back-" + ext + (ext == "pot" ? ".gif" : ".bmp"))).string();
        ASSERT_TRUE(tmmisc::convert(written, back).ok) << target;
        EXPECT_EQ(size_of(back), "40 30\n") << target;
        EXPECT_EQ(pixel(back, 5, 5), "0,0,255") << target;
        EXPECT_EQ(pixel(back, 30, 5), "255,0,0") << target;
        EXPECT_EQ(pixel(back, 30, 25), "0,255,0") << target;
        EXPECT_EQ(pixel(back, 5, 25), "255,255,255") << target;
        // The user's BMP options survive the intermediates.
        EXPECT_EQ(settings_.bmp.nbcolors, 16u);
        EXPECT_EQ(settings_.bmp.compress, 1u);
    }
}

// The Psion target keeps the picture's own size (not a Spectrum screen's) and gives the
// user's BMP options back.
TEST_F(MiscBatch, PsionTargetKeepsThePictureSize) {
    fs::path png = picture("a.png", "white", "40x24");
    settings_.bmp.nbcolors = 16;
    BatchResult r = convert({png}, "PIC");
    EXPECT_EQ(out_files(), (std::vector<std::string>{"a.pic"}));
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::Written) << r.files[0].reason;
    const std::string pic = read_bytes(out() / "a.pic");
    ASSERT_GE(pic.size(), 20u);
    EXPECT_EQ(uint8_t(pic[10]) | uint8_t(pic[11]) << 8, 40);
    EXPECT_EQ(uint8_t(pic[12]) | uint8_t(pic[13]) << 8, 24);
    EXPECT_EQ(settings_.bmp.nbcolors, 16u);
}

}  // namespace
}  // namespace tram
