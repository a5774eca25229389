// Tmdib: BMP pictures, cursors and animated cursors written and read back (ImageMagick is
// the independent reader), AVI frames, and inputs that must fail cleanly.
#include <gtest/gtest.h>

#include <climits>

#include <memory>

#include "av_probe.h"
#include "im_tool.h"
#include "tests/support/written.h"
#include "tmdib/tmdib.h"

using namespace misctest;
using tram::test::written;

namespace {

using PicturePtr = std::unique_ptr<tmdib::Picture, void (*)(tmdib::Picture*)>;
PicturePtr hold(tmdib::Picture* p) { return PicturePtr(p, tmdib::release); }

// A picture with a red left half, a blue right half and a transparent corner.
tmdib::Picture sample(int w, int h, bool transparentCorner) {
    tmdib::Picture p{w, h, 3, 2, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.pixels.push_back(x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu);
    if (transparentCorner) p.pixels[0] = 0x00000000u;
    return p;
}

class Tmdib : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_folder("tmdib-test"); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(Tmdib, PictureToBmpIsReadByImageMagick) {
    tmdib::Picture p = sample(9, 5, false);
    ASSERT_TRUE(written(tmdib::write_bmp(p, at("a.bmp"))));
    EXPECT_EQ(size_of(at("a.bmp")), "9 5\n");
    EXPECT_EQ(pixel(at("a.bmp"), 0, 0), "255,0,0");
    EXPECT_EQ(pixel(at("a.bmp"), 8, 4), "0,0,255");
    // With transparency the alpha goes along (32-bit BMP).
    tmdib::Picture t = sample(9, 5, true);
    ASSERT_TRUE(written(tmdib::write_bmp(t, at("t.bmp"))));
    EXPECT_EQ(run({"identify", "-format", "%[fx:int(p{0,0}.a*255)] %[fx:int(p{1,0}.a*255)]", at("t.bmp")}), "0 255");
}

TEST_F(Tmdib, SurfaceCapture) {
    tmdib::Surface s{4, 3, std::vector<uint32_t>(12, 0xFF00FF00u)};
    s.pixels[5] = 0xFF123456u;  // (1,1)
    const std::optional<tmdib::Picture> captured = tmdib::capture(s, 2, 2);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->width, 2);
    EXPECT_EQ(captured->pixels[3], 0xFF123456u);
    EXPECT_FALSE(tmdib::capture(s, 5, 2));
    EXPECT_FALSE(tmdib::capture(s, 0, 2));
    EXPECT_FALSE(tmdib::write_bmp(tmdib::Picture{}, at("empty.bmp")).ok);
    EXPECT_FALSE(fs::exists(at("empty.bmp")));
}

// Every kind of bitmap the one BMP reader knows: palettes of 2 to 256 colours, an OS/2
// header with 3-byte colours, run-length data and a V5 header with bit-field masks.
TEST_F(Tmdib, BitmapsWrittenByImageMagickLoad) {
    struct Case {
        const char* what;
        const char* coder;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"true colour", "BMP3:", {}},
        {"2 colours", "BMP3:", {"-colors", "2", "-type", "Bilevel"}},
        {"16 colours", "BMP3:", {"-colors", "16", "-type", "Palette"}},
        {"200 colours", "BMP3:", {"-colors", "200", "-type", "Palette"}},
        {"OS/2", "BMP2:", {}},
        {"run-length", "BMP3:", {"-colors", "16", "-type", "Palette", "-compress", "RLE"}},
        {"bit fields in a V5 header", "BMP:", {"-define", "bmp:subtype=RGB565"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"-size", "6x4", "xc:white", "-fill", "rgb(255,0,0)", "-draw", "point 1,2"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(std::string(c.coder) + at("in.bmp"));
        ASSERT_TRUE(magick(args));
        const std::optional<tmdib::Picture> p = tmdib::load_bmp(at("in.bmp"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 6);
        EXPECT_EQ(p->height, 4);
        EXPECT_EQ(p->pixels[0], 0xFFFFFFFFu);
        if (std::string(c.what) != "2 colours") {
            EXPECT_EQ(p->pixels[2 * 6 + 1], 0xFFFF0000u);
        }
    }
}

TEST_F(Tmdib, CursorRoundTripKeepsPixelsAlphaAndHotSpot) {
    tmdib::Picture p = sample(32, 32, true);
    ASSERT_TRUE(written(tmdib::write_cursor(p, at("a.cur"))));
    const std::optional<tmdib::Picture> back = tmdib::read_cursor_file(at("a.cur"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 32);
    EXPECT_EQ(back->height, 32);
    EXPECT_EQ(back->hotX, 3);
    EXPECT_EQ(back->hotY, 2);
    EXPECT_EQ(back->pixels[0] >> 24, 0u);
    EXPECT_EQ(back->pixels[1], 0xFFFF0000u);
    EXPECT_EQ(back->pixels[31], 0xFF0000FFu);
    EXPECT_EQ(format_of(at("a.cur")), "CUR\n");
    EXPECT_EQ(size_of(at("a.cur")), "32 32\n");
}

TEST_F(Tmdib, LargePicturesBecome32By32Cursors) {
    tmdib::Picture p = sample(300, 200, false);
    ASSERT_TRUE(written(tmdib::write_cursor(p, at("big.cur"))));
    EXPECT_EQ(size_of(at("big.cur")), "32 32\n");
}

TEST_F(Tmdib, IconsWrittenByImageMagickAreRead) {
    ASSERT_TRUE(magick({"-size", "16x16", "xc:rgb(0,255,0)", at("a.ico")}));
    const std::optional<tmdib::Picture> p = tmdib::read_cursor_file(at("a.ico"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->pixels[100] & 0xFFFFFFu, 0x00FF00u);
}

std::string chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    put32(out, uint32_t(body.size()));
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}

TEST_F(Tmdib, AnimatedCursorGivesItsFirstPicture) {
    tmdib::Picture first = sample(16, 16, false), second = sample(16, 16, false);
    for (auto& px : second.pixels) px = 0xFF00FF00u;
    ASSERT_TRUE(written(tmdib::write_cursor(first, at("1.cur"))));
    ASSERT_TRUE(written(tmdib::write_cursor(second, at("2.cur"))));
    std::string anih(36, '\0');
    anih[0] = 36;
    anih[4] = 2;
    std::string body =
        "ACON" + chunk("anih", anih) +
        chunk("LIST", "fram" + chunk("icon", read_bytes(at("1.cur"))) + chunk("icon", read_bytes(at("2.cur"))));
    std::string riff = "RIFF";
    put32(riff, uint32_t(body.size()));
    write_bytes(at("a.ani"), riff + body);
    const std::optional<tmdib::Picture> p = tmdib::read_animated_cursor_file(at("a.ani"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, first.pixels);
}

// A cursor file of one entry holding blob (a DIB or a PNG), as the directory describes it.
std::string one_entry_cursor(int w, int h, const std::string& blob) {
    std::string out;
    put16(out, 0);
    put16(out, 2);
    put16(out, 1);
    out += char(w & 0xFF);
    out += char(h & 0xFF);
    out += std::string("\0\0", 2);
    put16(out, 1);  // hot spot
    put16(out, 2);
    put32(out, uint32_t(blob.size()));
    put32(out, 22);
    return out + blob;
}

std::string dib_header(int w, int h, unsigned bpp, unsigned colours) {
    std::string out;
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) put32(out, v);
    put16(out, 1);
    put16(out, bpp);
    for (uint32_t v : {0u, 0u, 0u, 0u, colours, 0u}) put32(out, v);
    return out;
}

std::string png_of(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.push_back(path);
    EXPECT_TRUE(magick(all));
    return read_bytes(path);
}

// Cursors as real files store them: a monochrome cursor that is all AND mask, an 8-bit
// grey bitmap, and PNG-compressed pictures (grey and with alpha).
TEST_F(Tmdib, CursorVariantsOfRealFilesAreRead) {
    const int w = 16, h = 16;
    std::string maskOnly = dib_header(w, 2 * h, 1, 2) + std::string("\0\0\0\0\xff\xff\xff\0", 8);
    for (int row = 0; row < h; ++row) maskOnly += std::string("\0\xff\0\0", 4);  // left half drawn
    std::string grey = dib_header(w, 2 * h, 8, 256);
    for (int i = 0; i < 256; ++i) grey += std::string{char(i), char(i), char(i), '\0'};
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) grey += char(x * 16);
    grey += std::string(4 * h, '\0');
    const std::string greyPng = png_of(at("grey.png"), {"-size", "16x16", "gradient:white-black", "-rotate", "-90",
                                                        "-colorspace", "Gray", "-define", "png:color-type=0"});
    const std::string alphaPng =
        png_of(at("alpha.png"), {"-size", "48x48", "xc:none", "-fill", "rgb(0,0,255)", "-draw", "rectangle 0,0 23,47"});
    // The imaging library's own reading of the PNG pictures, which the cursor's must match.
    ASSERT_EQ(pixel(at("grey.png"), 1, 8) + " " + pixel(at("grey.png"), 14, 8), "238,238,238 17,17,17");
    struct Case {
        const char* name;
        std::string file;
        int size;
        uint32_t left, right;  // pixels (1,8) and (14,8)
    };
    const Case cases[] = {
        {"AND mask alone", one_entry_cursor(w, h, maskOnly), 16, 0xFF000000u, 0x00000000u},
        {"8-bit grey", one_entry_cursor(w, h, grey), 16, 0xFF101010u, 0xFFE0E0E0u},
        {"grey PNG", one_entry_cursor(w, h, greyPng), 16, 0xFFEEEEEEu, 0xFF111111u},
        {"PNG with alpha", one_entry_cursor(48, 48, alphaPng), 48, 0xFF0000FFu, 0x00000000u},
    };
    for (const Case& c : cases) {
        PicturePtr p = hold(tmdib::read_cursor(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()));
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->width, c.size) << c.name;
        EXPECT_EQ(p->height, c.size) << c.name;
        EXPECT_EQ(p->hotX, 1) << c.name;
        const int right = c.size - 2, middle = c.size / 2;
        auto at = [&](int x) {
            uint32_t v = p->pixels[size_t(middle) * c.size + x];
            return v >> 24 ? v : 0u;
        };
        EXPECT_EQ(at(1), c.left) << c.name;
        EXPECT_EQ(at(right), c.right) << c.name;
    }
}

TEST_F(Tmdib, DamagedFilesFailCleanly) {
    tmdib::Picture p = sample(32, 32, false);
    ASSERT_TRUE(written(tmdib::write_cursor(p, at("a.cur"))));
    const std::string cur = read_bytes(at("a.cur"));
    for (size_t cut : {0ul, 5ul, 20ul, 40ul, 100ul, cur.size() - 200})
        EXPECT_EQ(tmdib::read_cursor(reinterpret_cast<const uint8_t*>(cur.data()), cut), nullptr) << cut;
    std::string bad = cur;
    bad[22 + 4] = char(0xFF);  // width of the bitmap far beyond the data
    bad[22 + 5] = char(0x7F);
    EXPECT_EQ(tmdib::read_cursor(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), nullptr);
    const std::string junk =
        "RIFF\xff\xff\xff\x7f"
        "ACONLIST\x10\0\0\0framicon\xff\xff\0\0";
    EXPECT_EQ(tmdib::read_animated_cursor(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()), nullptr);
    EXPECT_FALSE(tmdib::read_cursor_file(at("missing.cur")));
    EXPECT_FALSE(tmdib::load_bmp(at("a.cur")));
    write_bytes(at("x.avi"), "RIFF0000AVI not really");
    const tmdib::FilmFrames none = tmdib::film_to_bmp_frames({at("x.avi"), at("f")}, nullptr);
    EXPECT_EQ(none.written, 0);
    EXPECT_NE(none.error, "");
}

struct Recorder : tram::ProgressWindow {
    void command(int id, int value) override { values.push_back({id, value}); }
    std::vector<std::pair<int, int>> values;
};

TEST_F(Tmdib, AviFramesAreNumberedFromZero) {
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "12", "-c:v", "mjpeg", at("clip.avi")}));
    Recorder progress;
    const std::string prefix = (dir_ / "frame").string();
    EXPECT_EQ(tmdib::film_to_bmp_frames({at("clip.avi"), prefix}, &progress).written, 12);
    for (int m = 0; m < 12; ++m) EXPECT_EQ(size_of(prefix + std::to_string(m) + ".bmp"), "64 48\n") << m;
    EXPECT_FALSE(fs::exists(prefix + "12.bmp"));
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.back(), (std::pair<int, int>{tram::kCmdFileProgress, 100}));
    // A bound on the frames: the rest of the film is left and told.
    const tmdib::FilmFrames cut = tmdib::film_to_bmp_frames({at("clip.avi"), at("cut"), 5}, nullptr);
    EXPECT_EQ(cut.written, 5);
    EXPECT_TRUE(cut.more);
    EXPECT_FALSE(fs::exists(dir_ / "cut5.bmp"));
    EXPECT_EQ(cut.error, "");
}

// Each frame handed on as it is written, with the count the film announces; the handler
// stops the film. A frame that cannot be written stops it and says why.
TEST_F(Tmdib, AviFramesHandedOnOneByOne) {
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "8", "-c:v", "mpeg4", at("clip.avi")}));
    struct Seen {
        std::vector<int> numbers;
        int announced = 0;
    } seen;
    auto each = [](void* context, int number, int announced, const char* bmp) {
        auto* s = static_cast<Seen*>(context);
        s->numbers.push_back(number);
        s->announced = announced;
        fs::remove(bmp);  // the only frame on disk is the one in hand
        return number < 5;
    };
    const std::string prefix = (dir_ / "f").string();
    const tmdib::FilmFrames handed = tmdib::film_to_bmp_frames({at("clip.avi"), prefix, INT_MAX, each, &seen}, nullptr);
    EXPECT_EQ(handed.written, 6);
    EXPECT_EQ(seen.numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.announced, 8);
    EXPECT_EQ(handed.error, "");
    const tmdib::FilmFrames lost =
        tmdib::film_to_bmp_frames({at("clip.avi"), (dir_ / "no such folder" / "f").string()}, nullptr);
    EXPECT_EQ(lost.written, 0);
    EXPECT_NE(lost.error.find("cannot write"), std::string::npos) << lost.error;
}

// A playlist or a concatenation named like a film is read as neither: FFmpeg would open the
// files it names.
TEST_F(Tmdib, PlaylistsNamedLikeFilmsOpenNothingElse) {
    ASSERT_TRUE(avtest::run_ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "4", "-c:v", "mjpeg", at("real.avi")}));
    write_bytes(at("list.avi"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:4,\nreal.avi\n#EXT-X-ENDLIST\n");
    write_bytes(at("joined.avi"), "ffconcat version 1.0\nfile real.avi\n");
    for (const char* name : {"list.avi", "joined.avi"}) {
        EXPECT_EQ(tmdib::film_to_bmp_frames({at(name), at("p")}, nullptr).written, 0) << name;
        EXPECT_FALSE(fs::exists(dir_ / "p0.bmp")) << name;
    }
}

}  // namespace
