// Tmmisc: the Spectrum chain from a tape to every snapshot and back to a picture, FLC and
// FLI frames, metafiles drawn at a size, clipboard pictures, and damaged inputs.
#include <gtest/gtest.h>

#include "im_tool.h"
#include "misc_builders.h"
#include "tmmisc/misc_io.h"
#include "common/bmp_header.h"
#include "tmmisc/tmmisc.h"
#include "tests/support/readers.h"

using namespace misctest;

namespace {

class Tmmisc : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_folder("tmmisc-test"); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    // 1 when written, 0 when not.
    int convert(const std::string& in, const std::string& out) { return tmmisc::convert(at(in), at(out)).ok ? 1 : 0; }
    // The picture shows the test screen (a few pixels of every kind checked).
    void expect_test_screen(const std::string& bmp) {
        EXPECT_EQ(size_of(bmp), "256 192\n") << bmp;
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {10, 3}, {255, 191}, {100, 77}, {37, 150}})
            EXPECT_EQ(pixel(bmp, x, y), test_screen_colour(x, y)) << bmp << " " << x << "," << y;
    }
    fs::path dir_;
};

TEST_F(Tmmisc, TapeToScreenToEverySnapshotAndBack) {
    const std::string screen = test_screen();
    write_bytes(dir_ / "a.tap", test_tape(screen));
    ASSERT_EQ(convert("a.tap", "a.scr"), 1);
    EXPECT_EQ(read_bytes(dir_ / "a.scr"), screen);
    ASSERT_EQ(convert("a.scr", "a.bmp"), 1);
    expect_test_screen(at("a.bmp"));
    ASSERT_EQ(convert("a.scr", "a.prg"), 1);
    struct Snapshot {
        const char* name;
        size_t size;
    };
    for (const Snapshot s : {Snapshot{"a.sna", 49179}, Snapshot{"a.z80", 30 + 49152}, Snapshot{"a.zx", 49486}}) {
        ASSERT_EQ(convert("a.prg", s.name), 1) << s.name;
        EXPECT_EQ(fs::file_size(dir_ / s.name), s.size) << s.name;
        const std::string bmp = std::string(s.name) + ".bmp";
        ASSERT_EQ(convert(s.name, bmp), 1) << s.name;
        expect_test_screen(at(bmp));
    }
    // The snapshots start the program that shows the screen: DI; JR $ at 0x8000.
    const std::string sna = read_bytes(dir_ / "a.sna");
    EXPECT_EQ(sna.substr(27 + 0x4000, 3), "\xF3\x18\xFE");
    const std::string z80 = read_bytes(dir_ / "a.z80");
    EXPECT_EQ(uint8_t(z80[6]) | uint8_t(z80[7]) << 8, 0x8000);
}

// The PC emulators' snapshots, checked field by field against their layouts and read back.
TEST_F(Tmmisc, SpAndSitSnapshotsHoldTheProgramAndTheScreen) {
    write_bytes(dir_ / "a.scr", test_screen());
    ASSERT_EQ(convert("a.scr", "a.prg"), 1);
    const std::string prg = read_bytes(dir_ / "a.prg");
    auto u16 = [](const std::string& s, size_t at) { return unsigned(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); };

    ASSERT_EQ(convert("a.prg", "a.sp"), 1);
    const std::string sp = read_bytes(dir_ / "a.sp");
    ASSERT_EQ(sp.size(), 38u + 49152u);
    EXPECT_EQ(sp.substr(0, 2), "SP");
    EXPECT_EQ(u16(sp, 2), 49152u);    // length
    EXPECT_EQ(u16(sp, 4), 16384u);    // start
    EXPECT_EQ(u16(sp, 28), 0xFF00u);  // SP
    EXPECT_EQ(u16(sp, 30), 0x8000u);  // PC
    EXPECT_EQ(u16(sp, 36) & 1, 0u);   // interrupts off
    EXPECT_EQ(sp.substr(38), prg);
    ASSERT_EQ(convert("a.sp", "sp.bmp"), 1);
    expect_test_screen(at("sp.bmp"));

    ASSERT_EQ(convert("a.prg", "a.sit"), 1);
    const std::string sit = read_bytes(dir_ / "a.sit");
    ASSERT_EQ(sit.size(), 28u + 65536u);
    EXPECT_EQ(u16(sit, 12), 0xFF00u);  // SP
    EXPECT_EQ(u16(sit, 14), 0x8000u);  // PC
    EXPECT_EQ(uint8_t(sit[26]), 1);    // IM 1
    EXPECT_EQ(sit.substr(28 + 16384), prg);
    ASSERT_EQ(convert("a.sit", "sit.bmp"), 1);
    expect_test_screen(at("sit.bmp"));

    // An .sp whose block starts above the screen, is cut short or is no .sp; a short .sit;
    // a memory image of the wrong size.
    std::string high = sp;
    high[5] = char(0x60);
    write_bytes(dir_ / "high.sp", high);
    write_bytes(dir_ / "short.sp", sp.substr(0, 5000));
    write_bytes(dir_ / "other.sp", "XP" + sp.substr(2));
    write_bytes(dir_ / "short.sit", sit.substr(0, 60000));
    write_bytes(dir_ / "b.prg", prg.substr(1));
    for (auto [in, out] : {std::pair{"high.sp", "high.bmp"},
                           {"short.sp", "short.bmp"},
                           {"other.sp", "other.bmp"},
                           {"short.sit", "sit2.bmp"},
                           {"b.prg", "b.sp"},
                           {"b.prg", "b.sit"}}) {
        EXPECT_EQ(convert(in, out), 0) << in;
        EXPECT_FALSE(fs::exists(dir_ / out)) << out;
    }
}

TEST_F(Tmmisc, CompressedAndPagedZ80SnapshotsAreRead) {
    const std::string screen = test_screen();
    // Version 1, compressed: runs of five or more equal bytes become ED ED n b.
    auto pack = [](const std::string& in) {
        std::string out;
        for (size_t i = 0; i < in.size();) {
            size_t n = 1;
            while (i + n < in.size() && in[i + n] == in[i] && n < 255) ++n;
            if (n >= 5 || (in[i] == char(0xED) && n >= 2)) {
                out += "\xED\xED";
                out += char(n);
                out += in[i];
                i += n;
            } else {
                out += in[i++];
            }
        }
        return out;
    };
    std::string ram = screen + std::string(49152 - 6912, '\0');
    std::string v1(30, '\0');
    v1[6] = 0x00;
    v1[7] = char(0x80);
    v1[12] = 0x20;
    write_bytes(dir_ / "v1.z80", v1 + pack(ram) + std::string("\0\xED\xED\0", 4));
    ASSERT_EQ(convert("v1.z80", "v1.bmp"), 1);
    expect_test_screen(at("v1.bmp"));
    // Version 3, 48K: pages 4, 5 and 8 (8 holds 0x4000).
    std::string v3(30, '\0');
    put16(v3, 54);
    v3 += std::string(54, '\0');
    for (int page : {4, 5, 8}) {
        std::string data = page == 8 ? pack(ram.substr(0, 16384)) : pack(std::string(16384, '\0'));
        put16(v3, unsigned(data.size()));
        v3 += char(page);
        v3 += data;
    }
    write_bytes(dir_ / "v3.z80", v3);
    ASSERT_EQ(convert("v3.z80", "v3.bmp"), 1);
    expect_test_screen(at("v3.bmp"));
}

TEST_F(Tmmisc, UnknownPairsAndDamagedFilesWriteNothing) {
    write_bytes(dir_ / "a.tap", test_tape(test_screen()).substr(0, 3000));
    EXPECT_EQ(convert("a.tap", "a.scr"), 0);
    write_bytes(dir_ / "b.scr", std::string(100, 'x'));
    EXPECT_EQ(convert("b.scr", "b.prg"), 0);
    EXPECT_EQ(convert("b.scr", "b.bmp"), 0);
    // A screen dump is 6912 bytes, for Tmgraphc as here: a longer file is another layout.
    write_bytes(dir_ / "b.scr", test_screen() + std::string(64, '\0'));
    EXPECT_EQ(convert("b.scr", "b.bmp"), 0);
    write_bytes(dir_ / "c.sna", std::string(5000, '\0'));
    EXPECT_EQ(convert("c.sna", "c.bmp"), 0);
    write_bytes(dir_ / "d.z80", std::string(30, '\0') + "\x10\0");
    EXPECT_EQ(convert("d.z80", "d.bmp"), 0);
    write_bytes(dir_ / "e.awg", "whatever");
    EXPECT_EQ(convert("e.awg", "e.bmp"), 0);  // no public description: not read
    EXPECT_EQ(convert("missing.scr", "m.bmp"), 0);
    for (const char* made : {"a.scr", "b.prg", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "m.bmp"})
        EXPECT_FALSE(fs::exists(dir_ / made)) << made;
}

// A Psion Series 3 bitmap of a bi-level BMP: the header fields, rows padded to 16 bits with
// pixel 0 in bit 0 (set: black), and the CRC-16-CCITT (polynomial 0x1021, start 0; its
// check value for "123456789" is 0x31C3) of the data.
TEST_F(Tmmisc, PsionBitmapIsWritten) {
    EXPECT_EQ(tmmisc::psion_crc("123456789"), 0x31C3);
    ASSERT_TRUE(magick({"-size", "18x2", "xc:white", "-fill", "black", "-draw", "point 0,0", "-draw", "point 17,1",
                        "-monochrome", "BMP3:" + at("bw.bmp")}));
    ASSERT_EQ(convert("bw.bmp", "bw.pic"), 1);
    const std::string pic = read_bytes(dir_ / "bw.pic");
    const std::string data = std::string("\x01\x00\x00\x00\x00\x00\x02\x00", 8);
    std::string header = std::string("PIC\xDC\x30\x30\x01\x00", 8);
    put16(header, tmmisc::psion_crc(data));
    for (unsigned v : {18u, 2u, 8u, 0u, 0u}) put16(header, v);
    EXPECT_EQ(pic, header + data);
    write_bytes(dir_ / "not.bmp", "not a bitmap");
    EXPECT_EQ(convert("not.bmp", "not.pic"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "not.pic"));
}

TEST_F(Tmmisc, ClipboardPictureIsItsBitmap) {
    ASSERT_TRUE(magick({"-size", "7x3", "xc:rgb(0,0,255)", "BMP3:" + at("src.bmp")}));
    const std::string dib = read_bytes(dir_ / "src.bmp").substr(14);
    std::string clp;
    put16(clp, 0xC350);
    put16(clp, 1);
    put16(clp, 8);  // CF_DIB
    put32(clp, uint32_t(dib.size()));
    put32(clp, 4 + 89);
    clp += std::string(79, '\0');
    clp += dib;
    write_bytes(dir_ / "a.clp", clp);
    ASSERT_EQ(convert("a.clp", "a.bmp"), 1);
    EXPECT_EQ(size_of(at("a.bmp")), "7 3\n");
    EXPECT_EQ(pixel(at("a.bmp"), 6, 2), "0,0,255");
}

// A clipboard file (Windows 3.1) holding one CF_DIB.
std::string clipboard_of(const std::string& dib) {
    std::string clp;
    put16(clp, 0xC350);
    put16(clp, 1);
    put16(clp, 8);  // CF_DIB
    put32(clp, uint32_t(dib.size()));
    put32(clp, 4 + 89);
    clp += std::string(79, '\0');
    return clp + dib;
}

// A 40-byte bitmap header.
std::string info_header(int w, int h, int bpp, uint32_t compression, uint32_t coloursUsed) {
    std::string d;
    put32(d, 40);
    put32(d, uint32_t(w));
    put32(d, uint32_t(h));
    put16(d, 1);
    put16(d, unsigned(bpp));
    put32(d, compression);
    put32(d, 0);
    put32(d, 2835);
    put32(d, 2835);
    put32(d, coloursUsed);
    put32(d, 0);
    return d;
}

// Where the bits of a packed DIB begin is one rule for the clipboard, Corel and Scrap
// pictures and for .dib files: the cases in which the two rules there were differed.
TEST_F(Tmmisc, PackedDibsFindTheirBitsByTheOneRule) {
    // 24 bits with an optimisation table of two colours: the bits come after it.
    std::string table = info_header(2, 1, 24, 0, 2);
    put32(table, 0x00FFFFFF);
    put32(table, 0x00000000);
    const std::string tableBits = std::string("\xFF\0\0\0\xFF\0\0\0", 8);  // blue, green
    // An OS/2 header of 12 bytes with 3-byte colour entries.
    std::string core;
    put32(core, 12);
    put16(core, 2);
    put16(core, 1);
    put16(core, 1);
    put16(core, 8);
    for (int i = 0; i < 256; ++i) core += i == 7 ? std::string("\0\0\xFF", 3) : std::string(3, char(i));  // 7 is red
    const std::string coreBits = std::string("\x07\x07\0\0", 4);
    struct Case {
        const char* what;
        std::string dib;
        const char* left;  // the left pixel as ImageMagick reads the BMP; "" when refused
    } cases[] = {
        {"24 bits with a colour table", table + tableBits, "0,0,255"},
        {"OS/2 core header", core + coreBits, "255,0,0"},
        {"8 bits that claim 300 colours", info_header(2, 1, 8, 0, 300) + std::string(1300, '\0'), ""},
        {"two planes",
         [] {
             std::string d = info_header(2, 1, 24, 0, 0) + std::string(8, '\0');
             d[12] = 2;
             return d;
         }(),
         ""},
        {"a header of 41 bytes",
         [] {
             std::string d = info_header(2, 1, 24, 0, 0) + std::string(9, '\0');
             d[0] = 41;
             return d;
         }(),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(dir_ / "p.clp", clipboard_of(c.dib));
        fs::remove(dir_ / "p.bmp");
        if (!*c.left) {
            EXPECT_EQ(tram::bmp::packed_dib_bits_offset(c.dib), 0u);
            EXPECT_EQ(convert("p.clp", "p.bmp"), 0);
            EXPECT_FALSE(fs::exists(dir_ / "p.bmp"));
            continue;
        }
        ASSERT_EQ(convert("p.clp", "p.bmp"), 1);
        EXPECT_EQ(size_of(at("p.bmp")), "2 1\n");
        EXPECT_EQ(pixel(at("p.bmp"), 0, 0), c.left);
    }
    // The masks of a 40-byte header: three for BI_BITFIELDS, four for BI_ALPHABITFIELDS.
    EXPECT_EQ(tram::bmp::packed_dib_bits_offset(info_header(2, 1, 32, 3, 0) + std::string(20, '\0')), 52u);
    EXPECT_EQ(tram::bmp::packed_dib_bits_offset(info_header(2, 1, 32, 6, 0) + std::string(24, '\0')), 56u);
}

std::string palette_chunk(unsigned type) {
    std::string body;
    put16(body, 1);
    body += '\0';
    body += '\0';  // 256 entries
    for (int i = 0; i < 256; ++i) {
        int v = type == 11 ? i % 64 : i;
        body += char(v);
        body += char(type == 11 ? 63 - v : 255 - v);
        body += char(0);
    }
    return sub_chunk(type, body);
}

TEST_F(Tmmisc, FlcFramesAreNumberedFromOneWithoutTheRingFrame) {
    const int w = 8, h = 4;
    std::string brun;
    for (int y = 0; y < h; ++y) {
        brun += char(1);
        brun += char(w);
        brun += char(10 + y);
    }
    std::string delta;
    put16(delta, 1);
    put16(delta, 0xFFFF);  // skip one line
    put16(delta, 1);       // one packet
    delta += char(2);      // columns skipped
    delta += char(1);      // one word follows
    delta += char(50);
    delta += char(51);
    std::string copy;
    for (int i = 0; i < w * h; ++i) copy += char(100 + i);
    std::string ring = frame_chunk({sub_chunk(16, std::string(w * h, char(1)))});
    write_bytes(dir_ / "anim.flc",
                flc_file(0xAF12, 3, w, h,
                         {frame_chunk({palette_chunk(4), sub_chunk(15, brun)}), frame_chunk({sub_chunk(7, delta)}),
                          frame_chunk({sub_chunk(16, copy)}), ring}));
    EXPECT_EQ(tmmisc::flc_to_ppm_frames(at("anim.flc").c_str(), at("out.ppm").c_str()).written, 3);
    EXPECT_FALSE(fs::exists(dir_ / "out.0000.ppm"));
    EXPECT_FALSE(fs::exists(dir_ / "out.0004.ppm"));
    // Palette entry i is (i, 255 - i, 0).
    auto colour = [](int i) { return std::to_string(i) + "," + std::to_string(255 - i) + ",0"; };
    EXPECT_EQ(size_of(at("out.0001.ppm")), "8 4\n");
    EXPECT_EQ(pixel(at("out.0001.ppm"), 3, 2), colour(12));
    EXPECT_EQ(pixel(at("out.0002.ppm"), 2, 1), colour(50));
    EXPECT_EQ(pixel(at("out.0002.ppm"), 3, 1), colour(51));
    EXPECT_EQ(pixel(at("out.0002.ppm"), 4, 1), colour(11));
    EXPECT_EQ(pixel(at("out.0003.ppm"), 7, 3), colour(131));
}

TEST_F(Tmmisc, FliWithSixBitPaletteAndLineDeltas) {
    const int w = 6, h = 3;
    std::string black = sub_chunk(13, "");
    std::string lc;
    put16(lc, 2);   // first line
    put16(lc, 1);   // one line
    lc += char(2);  // two packets
    lc += char(1);
    lc += char(2);
    lc += char(7);
    lc += char(8);  // copy two bytes at column 1
    lc += char(0);
    lc += char(-2);
    lc += char(9);  // repeat one byte twice at columns 3 and 4
    write_bytes(dir_ / "anim.fli",
                flc_file(0xAF11, 2, w, h, {frame_chunk({palette_chunk(11), black}), frame_chunk({sub_chunk(12, lc)})}));
    EXPECT_EQ(tmmisc::flc_to_ppm_frames(at("anim.fli").c_str(), at("f.ppm").c_str()).written, 2);
    // Six-bit entries scaled to eight bits: 7 -> 28, 63 - 7 = 56 -> 227.
    EXPECT_EQ(pixel(at("f.0002.ppm"), 1, 2), "28,227,0");
    EXPECT_EQ(pixel(at("f.0002.ppm"), 4, 2), "36,219,0");
    EXPECT_EQ(pixel(at("f.0002.ppm"), 5, 2), "0,255,0");
}

// Stills: one frame, with or without the ring frame, the count 1 or (as some programs
// write it) 0.
TEST_F(Tmmisc, SingleFrameFlicGivesItsFrame) {
    std::string brun;
    for (int y = 0; y < 4; ++y) brun += std::string("\x01\x08\x2A", 3);
    const std::string first = frame_chunk({palette_chunk(4), sub_chunk(15, brun)});
    const std::string ring = frame_chunk({sub_chunk(16, std::string(32, '\3'))});
    struct Case {
        unsigned magic, count;
        bool ring;
    };
    for (const Case c :
         {Case{0xAF12, 1, true}, Case{0xAF12, 1, false}, Case{0xAF11, 0, false}, Case{0xAF12, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.magic) + " " + std::to_string(c.count) + (c.ring ? " ring" : ""));
        std::vector<std::string> frames{first};
        if (c.ring) frames.push_back(ring);
        write_bytes(dir_ / "still.flc", flc_file(c.magic, c.count, 8, 4, frames));
        fs::remove(dir_ / "s.0001.ppm");
        EXPECT_EQ(tmmisc::flc_to_ppm_frames(at("still.flc").c_str(), at("s.ppm").c_str()).written, 1);
        EXPECT_EQ(pixel(at("s.0001.ppm"), 7, 3), "42,213,0");
    }
}

TEST_F(Tmmisc, DamagedAnimationsStopCleanly) {
    std::string brun;
    for (int y = 0; y < 4; ++y) brun += std::string("\x01\x08\x05", 3);
    const std::string good = flc_file(
        0xAF12, 2, 8, 4,
        {frame_chunk({palette_chunk(4), sub_chunk(15, brun)}), frame_chunk({sub_chunk(16, std::string(32, '\2'))})});
    int written = 0;
    auto none = [](void*, int, int, int, const uint8_t*) { return true; };
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        tmmisc::flc_frames(reinterpret_cast<const uint8_t*>(good.data()), cut, 100, none, nullptr, &written);
        EXPECT_LE(written, 2);
    }
    std::string bad = good;
    bad[8] = char(0xFF);  // width 0xFF08 with data for 8
    bad[9] = char(0xFF);
    EXPECT_FALSE(
        tmmisc::flc_frames(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), 100, none, nullptr, &written));
    write_bytes(dir_ / "x.flc", "not an animation at all, not at all");
    EXPECT_EQ(tmmisc::flc_to_ppm_frames(at("x.flc").c_str(), at("x.ppm").c_str()).written, 0);
}

std::vector<uint32_t> drawn(const tmmisc::Metafile* m, int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    EXPECT_TRUE(tmmisc::play_metafile(m, w, h, pixels.data()).ok);
    return pixels;
}

TEST_F(Tmmisc, WindowsMetafileIsDrawnAtTheSizeAsked) {
    write_bytes(dir_ / "a.wmf", red_left_half_wmf());
    tmmisc::Metafile* m = tmmisc::open_metafile(at("a.wmf"));
    ASSERT_NE(m, nullptr);
    int l, t, r, b;
    EXPECT_FALSE(tmmisc::enhanced_bounds(m, &l, &t, &r, &b));
    std::vector<uint32_t> p = drawn(m, 200, 60);
    EXPECT_EQ(p[30 * 200 + 20] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(p[30 * 200 + 180] & 0xFFFFFF, 0xFFFFFFu);
    tmmisc::close_metafile(m);
}

TEST_F(Tmmisc, EnhancedMetafileGivesItsBoundsAndIsDrawn) {
    write_bytes(dir_ / "a.emf", red_left_half_emf(99, 49));
    tmmisc::Metafile* m = tmmisc::open_enhanced(at("a.emf").c_str());
    ASSERT_NE(m, nullptr);
    int l, t, r, b;
    ASSERT_TRUE(tmmisc::enhanced_bounds(m, &l, &t, &r, &b));
    EXPECT_EQ(r, 99);
    EXPECT_EQ(b, 49);
    std::vector<uint32_t> p = drawn(m, 100, 50);
    EXPECT_EQ(p[25 * 100 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(p[25 * 100 + 90] & 0xFFFFFF, 0xFFFFFFu);
    tmmisc::close_metafile(m);
}

TEST_F(Tmmisc, FilesThatAreNoMetafilesAreRefused) {
    write_bytes(dir_ / "x.wmf", std::string(100, 'x'));
    write_bytes(dir_ / "x.emf", red_left_half_wmf());
    EXPECT_EQ(tmmisc::open_metafile(at("x.wmf")), nullptr);
    EXPECT_EQ(tmmisc::open_enhanced(at("x.emf").c_str()), nullptr);
    EXPECT_EQ(tmmisc::open_enhanced(at("missing.emf").c_str()), nullptr);
    // A metafile whose records are garbage draws nothing, or a blank page, and never crashes.
    std::string junk = red_left_half_wmf();
    for (size_t i = 40; i < junk.size(); i += 3) junk[i] = char(0xFF);
    write_bytes(dir_ / "j.wmf", junk);
    if (tmmisc::Metafile* m = tmmisc::open_metafile(at("j.wmf"))) {
        std::vector<uint32_t> pixels(100);
        tmmisc::play_metafile(m, 10, 10, pixels.data());
        tmmisc::close_metafile(m);
    }
}

}  // namespace

namespace {

class TmmiscVendor : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_folder("tmmisc-vendor"); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

void put_be16(std::string& s, unsigned v) {
    s += char(v >> 8 & 0xFF);
    s += char(v & 0xFF);
}

// Palette: 0 black, 1 red, 2 green, 15 white (a plain ST's three bits).
std::string st_palette() {
    std::string p;
    for (int i = 0; i < 16; ++i) put_be16(p, i == 1 ? 0x700 : i == 2 ? 0x070 : i == 15 ? 0x777 : 0);
    return p;
}

TEST_F(TmmiscVendor, NeochromeAndDegasBecomeIffReadByNetpbm) {
    // Low resolution screen memory: 16 pixels = four plane words. Pixels 0 to 15 of line 0
    // colour 1 (plane 0), pixels 16 to 31 colour 2 (plane 1), the rest of line 0 colour 15.
    std::string screen(32000, '\0');
    screen[0] = screen[1] = char(0xFF);          // group 0, plane 0
    screen[8 + 2] = screen[8 + 3] = char(0xFF);  // group 1, plane 1
    for (int g = 2; g < 20; ++g)
        for (int p = 0; p < 4; ++p)
            screen[size_t(g) * 8 + size_t(p) * 2] = screen[size_t(g) * 8 + size_t(p) * 2 + 1] = char(0xFF);
    std::string neo;
    put_be16(neo, 0);
    put_be16(neo, 0);
    neo += st_palette();
    neo.resize(128, '\0');
    write_bytes(dir_ / "a.neo", neo + screen);
    ASSERT_EQ((tmmisc::convert(at("a.neo"), at("a.iff")).ok ? 1 : 0), 1);
    ASSERT_TRUE(fs::exists(dir_ / "a.iff"));
    ASSERT_FALSE(run({"ilbmtoppm", at("a.iff")}).empty());
    write_bytes(dir_ / "a.ppm", run({"ilbmtoppm", at("a.iff")}));
    EXPECT_EQ(size_of(at("a.ppm")), "320 200\n");
    EXPECT_EQ(pixel(at("a.ppm"), 3, 0), "255,0,0");
    EXPECT_EQ(pixel(at("a.ppm"), 20, 0), "0,255,0");
    EXPECT_EQ(pixel(at("a.ppm"), 200, 0), "255,255,255");
    EXPECT_EQ(pixel(at("a.ppm"), 3, 1), "0,0,0");

    // Degas Elite compressed: each line's four planes of 40 bytes, PackBits. Line 0 plane
    // 0 all set (colour 1 across), everything else clear.
    std::string pc1;
    put_be16(pc1, 0x8000);
    pc1 += st_palette();
    for (int y = 0; y < 200; ++y)
        for (int p = 0; p < 4; ++p) {
            pc1 += char(-39);  // 40 copies
            pc1 += y == 0 && p == 0 ? char(0xFF) : '\0';
        }
    pc1 += std::string(32, '\0');
    write_bytes(dir_ / "b.pc1", pc1);
    ASSERT_EQ((tmmisc::convert(at("b.pc1"), at("b.iff")).ok ? 1 : 0), 1);
    write_bytes(dir_ / "b.ppm", run({"ilbmtoppm", at("b.iff")}));
    EXPECT_EQ(pixel(at("b.ppm"), 300, 0), "255,0,0");
    EXPECT_EQ(pixel(at("b.ppm"), 300, 1), "0,0,0");
    // Cut short, or a run past the picture: nothing is written.
    write_bytes(dir_ / "c.pc1", pc1.substr(0, 500));
    EXPECT_EQ((tmmisc::convert(at("c.pc1"), at("c.iff")).ok ? 1 : 0), 0);
    write_bytes(dir_ / "d.neo", neo + screen.substr(0, 100));
    EXPECT_EQ((tmmisc::convert(at("d.neo"), at("d.iff")).ok ? 1 : 0), 0);
    EXPECT_FALSE(fs::exists(dir_ / "c.iff"));
    EXPECT_FALSE(fs::exists(dir_ / "d.iff"));
}

// Fractint potential files: the picture's indices then as many low bytes (zero here), the
// colour map kept in its order; and back to the picture.
TEST_F(TmmiscVendor, FractintPotentialIsTheGifTwiceAsWide) {
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += {char(i), char(255 - i), char(i * 7)};
    const int w = 6, h = 4;
    std::string indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) indices += char(10 * x + y + 1);
    write_bytes(dir_ / "src.gif", indexed_gif(w, h, palette, indices));
    ASSERT_EQ(size_of(at("src.gif")), "6 4\n");  // the builder's GIF is sound
    auto colour = [&](int index) {
        return std::to_string(uint8_t(palette[3 * index])) + "," + std::to_string(uint8_t(palette[3 * index + 1])) +
               "," + std::to_string(uint8_t(palette[3 * index + 2]));
    };

    ASSERT_EQ((tmmisc::convert(at("src.gif"), at("f.pot")).ok ? 1 : 0), 1);
    write_bytes(dir_ / "f.gif", read_bytes(dir_ / "f.pot"));
    EXPECT_EQ(read_bytes(dir_ / "f.pot").substr(0, 6), "GIF89a");
    EXPECT_EQ(size_of(at("f.gif")), "12 4\n");
    for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {3, 2}, {5, 3}})
        EXPECT_EQ(pixel(at("f.gif"), x, y), colour(10 * x + y + 1)) << x << "," << y;
    for (auto [x, y] : {std::pair{6, 0}, {11, 3}}) EXPECT_EQ(pixel(at("f.gif"), x, y), colour(0)) << x << "," << y;
    // netpbm reads it as well.
    write_bytes(dir_ / "f.ppm", run({"giftopnm", at("f.pot")}));
    EXPECT_EQ(size_of(at("f.ppm")), "12 4\n");
    EXPECT_EQ(pixel(at("f.ppm"), 4, 1), colour(42));

    // A potential file with refinement bytes gives its first halves.
    std::string wide;
    for (int y = 0; y < h; ++y) {
        wide += indices.substr(size_t(y) * w, w);
        for (int x = 0; x < w; ++x) wide += char(200 + x);
    }
    write_bytes(dir_ / "g.pot", indexed_gif(2 * w, h, palette, wide));
    ASSERT_EQ((tmmisc::convert(at("g.pot"), at("g.gif")).ok ? 1 : 0), 1);
    EXPECT_EQ(size_of(at("g.gif")), "6 4\n");
    for (auto [x, y] : {std::pair{0, 0}, {5, 3}, {2, 1}})
        EXPECT_EQ(pixel(at("g.gif"), x, y), colour(10 * x + y + 1)) << x << "," << y;

    // An odd width is no potential file; cut short or no GIF at all: nothing is written.
    write_bytes(dir_ / "odd.pot", indexed_gif(5, 2, palette, std::string(10, '\1')));
    const std::string whole = read_bytes(dir_ / "g.pot");
    write_bytes(dir_ / "cut.pot", whole.substr(0, whole.size() / 2));
    write_bytes(dir_ / "none.pot", "not a picture at all");
    write_bytes(dir_ / "empty.gif", "GIF89a but nothing else");
    for (auto [in, out] : {std::pair{"odd.pot", "odd.gif"},
                           {"cut.pot", "cut.gif"},
                           {"none.pot", "none2.gif"},
                           {"empty.gif", "empty.pot"}}) {
        EXPECT_EQ((tmmisc::convert(at(in), at(out)).ok ? 1 : 0), 0) << in;
        EXPECT_FALSE(fs::exists(dir_ / out)) << out;
    }
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(v);
    return out;
}

// A PMS header: 8 or 16 bits, width x height, the data at dataAt, the palette or alpha at
// extraAt.
std::string pms_header(int bpp, uint32_t width, uint32_t height, uint32_t dataAt, uint32_t extraAt) {
    std::string h = "PM";
    put16(h, 1);
    put16(h, 0x30);
    h += char(bpp);
    h.resize(24, '\0');
    put32(h, width);
    put32(h, height);
    put32(h, dataAt);
    put32(h, extraAt);
    h.resize(0x30, '\0');
    return h;
}

// Our PMS from a picture of 256 greys: escaped pixels, a copied line, runs; read back.
TEST_F(TmmiscVendor, AliceSoftPmsRoundTrip) {
    std::string ppm = "P6\n256 4\n255\n";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) ppm += std::string(3, char(y < 2 ? x : 7));
    write_bytes(dir_ / "src.ppm", ppm);
    ASSERT_TRUE(magick({at("src.ppm"), "BMP3:" + at("src.bmp")}));
    ASSERT_EQ((tmmisc::convert(at("src.bmp"), at("a.pms")).ok ? 1 : 0), 1);
    const std::string pms = read_bytes(dir_ / "a.pms");
    ASSERT_GT(pms.size(), 0x30u + 768u);
    EXPECT_EQ(pms.substr(0, 2), "PM");
    EXPECT_EQ(int(pms[6]), 8);
    EXPECT_LT(pms.size(), 0x30u + 768u + 300u);  // the copied line and the runs are coded short
    ASSERT_EQ((tmmisc::convert(at("a.pms"), at("back.bmp")).ok ? 1 : 0), 1);
    EXPECT_EQ(size_of(at("back.bmp")), "256 4\n");
    // The 8-bit BMP holds the picture's own 256 colours.
    for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {249, 0}, {255, 1}, {250, 1}, {0, 3}, {200, 2}})
        EXPECT_EQ(pixel(at("back.bmp"), x, y), pixel(at("src.bmp"), x, y)) << x << "," << y;
    EXPECT_EQ(pixel(at("back.bmp"), 255, 0), "255,255,255");
}

// Every command of both depths, built from the format's description.
TEST_F(TmmiscVendor, AliceSoftPmsCommandsOfBothDepths) {
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) palette[3 * size_t(i)] = char(i);  // index i: red i
    // 6 x 3: line 0 "1 2 1 2 1 2" (a pair three times), line 1 "9 9 9 9 250 3" (a run of
    // four, an escaped 250, a plain 3), line 2 from two lines above (3 pixels) then from
    // the line above (3 pixels).
    const std::string data = bytes({0xFC, 0, 1, 2, 0xFD, 0, 9, 0xF8, 0xFA, 3, 0xFE, 0, 0xFF, 0});
    write_bytes(dir_ / "p8.pms", pms_header(8, 6, 3, 0x30 + 768, 0x30) + palette + data);
    ASSERT_EQ((tmmisc::convert(at("p8.pms"), at("p8.bmp")).ok ? 1 : 0), 1);
    const int expect8[3][6] = {{1, 2, 1, 2, 1, 2}, {9, 9, 9, 9, 250, 3}, {1, 2, 1, 9, 250, 3}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixel(at("p8.bmp"), x, y), std::to_string(expect8[y][x]) + ",0,0") << x << "," << y;

    // 16 bits, 3 x 2: line 0 pure red (F800), green (07E0) as two plain bytes... then
    // blue (001F) escaped; line 1 above-right, above-left, and F9 with high bits of red.
    const std::string d16 = bytes({
        0x00, 0xF8,              // low byte 0x00 < 0xF8: pixel 0xF800
        0xE0, 0x07,              // 0x07E0
        0xF8, 0x1F, 0x00,        // escaped 0x001F
        0xFA,                    // above-right of (0,1): (1,0) green
        0xFB,                    // above-left of (1,1): (0,0) red
        0xF9, 0x00, 0xE0, 0x00,  // one pixel: high bits 0xE0 -> 0xE000, low 0
    });
    write_bytes(dir_ / "p16.pms", pms_header(16, 3, 2, 0x30, 0) + d16);
    ASSERT_EQ((tmmisc::convert(at("p16.pms"), at("p16.bmp")).ok ? 1 : 0), 1);
    EXPECT_EQ(pixel(at("p16.bmp"), 0, 0), "255,0,0");
    EXPECT_EQ(pixel(at("p16.bmp"), 1, 0), "0,255,0");
    EXPECT_EQ(pixel(at("p16.bmp"), 2, 0), "0,0,255");
    EXPECT_EQ(pixel(at("p16.bmp"), 0, 1), "0,255,0");
    EXPECT_EQ(pixel(at("p16.bmp"), 1, 1), "255,0,0");
    EXPECT_EQ(pixel(at("p16.bmp"), 2, 1), std::to_string(28 * 255 / 31) + ",0,0");

    // Cut short, a copy from above on the first line, a palette past the end, another
    // depth, no PMS at all: nothing is written.
    const std::string whole = pms_header(8, 6, 3, 0x30 + 768, 0x30) + palette + data;
    write_bytes(dir_ / "cut.pms", whole.substr(0, whole.size() - 3));
    write_bytes(dir_ / "above.pms", pms_header(8, 6, 3, 0x30 + 768, 0x30) + palette + bytes({0xFF, 0}) + data);
    write_bytes(dir_ / "pal.pms", pms_header(8, 6, 3, 0x30 + 768, 0x30 + 768) + palette + data);
    write_bytes(dir_ / "bpp.pms", pms_header(24, 6, 3, 0x30 + 768, 0x30) + palette + data);
    write_bytes(dir_ / "none.pms", std::string(100, 'x'));
    for (const char* name : {"cut", "above", "pal", "bpp", "none"}) {
        const std::string in = at(std::string(name) + ".pms"), out = at(std::string(name) + ".bmp");
        EXPECT_EQ((tmmisc::convert(in, out).ok ? 1 : 0), 0) << name;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
}

// A Casio file built from its description: a comment, a thumbnail, then the JPEG picture.
TEST_F(TmmiscVendor, CasioCameraFileGivesItsJpeg) {
    ASSERT_TRUE(magick({"-size", "32x24", "xc:rgb(0,0,255)", at("shot.jpg")}));
    const std::string jpeg = read_bytes(dir_ / "shot.jpg");
    auto be = [](std::string& s, uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) s += char(v >> (8 * i) & 0xFF);
    };
    auto cam = [&](const std::string& picture, uint32_t pictureLength) {
        const std::string comment = "holiday", thumbnail(52 * 36 * 2, '\x10');
        std::string c = "\x07\x20\x4D\x4D";
        be(c, 3, 2);
        for (auto [id, length] :
             {std::pair{1u, uint32_t(comment.size())}, {2u, uint32_t(thumbnail.size())}, {3u, pictureLength}}) {
            be(c, id, 2);
            be(c, length, 4);
            c.append(10, '\0');
        }
        return c + comment + thumbnail + picture;
    };
    write_bytes(dir_ / "a.cam", cam(jpeg, uint32_t(jpeg.size())));
    ASSERT_EQ((tmmisc::convert(at("a.cam"), at("a.jpg")).ok ? 1 : 0), 1);
    EXPECT_EQ(format_of(at("a.jpg")), "JPEG\n");
    EXPECT_EQ(size_of(at("a.jpg")), "32 24\n");

    // Cut short, an area longer than the file, a picture area that is no JPEG (the QV-10's
    // own coding), no mark: nothing is written.
    const std::string whole = cam(jpeg, uint32_t(jpeg.size()));
    write_bytes(dir_ / "cut.cam", whole.substr(0, whole.size() - 10));
    write_bytes(dir_ / "long.cam", cam(jpeg, 0xFFFFFF00u));
    write_bytes(dir_ / "raw.cam", cam(std::string(500, '\x33'), 500));
    write_bytes(dir_ / "none.cam", "\x07\x20MX" + whole.substr(4));
    for (const char* name : {"cut", "long", "raw", "none"}) {
        const std::string in = at(std::string(name) + ".cam"), out = at(std::string(name) + ".jpg");
        EXPECT_EQ((tmmisc::convert(in, out).ok ? 1 : 0), 0) << name;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
}

// Corel RIFF files built from the chunk layout: the preview's bitmap is what comes out.
TEST_F(TmmiscVendor, CorelRiffFilesGiveTheirPreview) {
    ASSERT_TRUE(magick({"-size", "9x5", "xc:rgb(255,0,0)", "-fill", "rgb(0,0,255)", "-draw", "point 8,4",
                        "BMP3:" + at("preview.bmp")}));
    const std::string dib = read_bytes(dir_ / "preview.bmp").substr(14);
    auto chunk = [](const std::string& id, const std::string& body) {
        std::string c = id;
        put32(c, uint32_t(body.size()));
        c += body;
        if (body.size() & 1) c += '\0';
        return c;
    };
    auto riff = [&](const std::string& form, const std::string& body) { return chunk("RIFF", form + body); };
    const std::string disp = chunk("DISP", std::string("\x01\0\0\0", 4) + dib);
    // A drawing: its version (odd-sized), then the preview inside a list, then the pages.
    write_bytes(dir_ / "a.cdr",
                riff("CDR5", chunk("vrsn", "\x05") + chunk("LIST", "doc " + chunk("mcfg", "xx") + disp) +
                                 chunk("LIST", "page" + chunk("obj ", "123"))));
    write_bytes(dir_ / "a.cmx", riff("CMX1", chunk("cont", "header") + disp));
    write_bytes(dir_ / "a.pat", riff("CDR6", disp));
    for (const char* name : {"a.cdr", "a.cmx", "a.pat"}) {
        const std::string bmp = at(std::string(name) + ".bmp");
        ASSERT_EQ((tmmisc::convert(at(name), bmp).ok ? 1 : 0), 1) << name;
        EXPECT_EQ(size_of(bmp), "9 5\n") << name;
        EXPECT_EQ(pixel(bmp, 0, 0), "255,0,0") << name;
        EXPECT_EQ(pixel(bmp, 8, 4), "0,0,255") << name;
    }
    // No preview, a chunk running past its list, a preview that is no bitmap, no RIFF:
    // nothing is written.
    write_bytes(dir_ / "none.cdr", riff("CDR5", chunk("vrsn", "\x05")));
    std::string past = riff("CDR5", chunk("LIST", "doc " + disp));
    past[12 + 4] = char(0x10);  // the list now claims fewer bytes than its preview
    write_bytes(dir_ / "past.cdr", past);
    write_bytes(dir_ / "junk.cdr", riff("CDR5", chunk("DISP", std::string(60, '\x07'))));
    write_bytes(dir_ / "other.cdr", "WL" + std::string(100, '\0'));
    for (const char* name : {"none", "past", "junk", "other"}) {
        const std::string in = at(std::string(name) + ".cdr"), out = at(std::string(name) + ".bmp");
        EXPECT_EQ((tmmisc::convert(in, out).ok ? 1 : 0), 0) << name;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
}

TEST_F(TmmiscVendor, SbigImageBecomesFits) {
    std::string sbig = "ST-7 Image\n\rWidth = 4\n\rHeight = 3\n\rSat_level = 65535\n\rEnd\n\r\x1a";
    sbig.resize(2048, '\0');
    for (int v = 0; v < 12; ++v) put16(sbig, unsigned(v * 5000));
    write_bytes(dir_ / "sky.st7", sbig);
    ASSERT_EQ((tmmisc::convert(at("sky.st7"), at("sky.fts")).ok ? 1 : 0), 1);
    // Read by netpbm and turned as FITS rows run (bottom-up): the camera's top row, its
    // darkest, stays on top.
    ASSERT_EQ(read_bytes(dir_ / "sky.fts").compare(0, 9, "SIMPLE  ="), 0);
    ASSERT_TRUE(tram::test::fits_to_pnm(at("sky.fts"), at("sky.pnm"))) << tram::test::library_versions({"netpbm"});
    EXPECT_EQ(size_of(at("sky.pnm")), "4 3\n");
    EXPECT_EQ(pixel(at("sky.pnm"), 0, 0), "0,0,0");
    EXPECT_EQ(pixel(at("sky.pnm"), 3, 2), "214,214,214");  // 55000 of 65535
    write_bytes(dir_ / "bad.st7", "ST-7 Image\n\rno size at all\n\rEnd\n\r");
    EXPECT_EQ((tmmisc::convert(at("bad.st7"), at("bad.fts")).ok ? 1 : 0), 0);
    EXPECT_FALSE(fs::exists(dir_ / "bad.fts"));
}

}  // namespace
