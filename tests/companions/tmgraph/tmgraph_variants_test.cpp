// Variants of Sun raster, PICT and BMP that real files have and the library's coders refuse:
// run-length encoded Sun rasters (netpbm's pnmtorast writes them), PICT pixel maps of every
// pack type, OS/2 bitmaps of 24-bit runs (no tool writes these two: the test builds them from
// the formats' descriptions). Each is read through Tmgraph, written as PNG and compared pixel
// for pixel with its source by ImageMagick's compare.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "image_tools.h"

using namespace imgtest;
using tram::test::write_file;

namespace {

struct Rgb {
    uint8_t r, g, b;
};
using Pattern = std::function<Rgb(int x, int y)>;

// Channel values that five bits hold exactly (a 16-bit pixel widens v to v << 3 | v >> 2).
uint8_t five(unsigned v) { return uint8_t((v & 31) << 3 | (v & 31) >> 2); }

// Blocks of two colours and a ramp, with runs for the encoders and changes between them.
Rgb pattern(int x, int y) {
    if ((x / 4 + y / 3) % 2) return Rgb{five(unsigned(x)), five(unsigned(y * 3)), five(unsigned(x + y))};
    return Rgb{five(31), five(16), 0};
}

std::string ppm(int w, int h, const Pattern& p) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = p(x, y);
            s += char(c.r), s += char(c.g), s += char(c.b);
        }
    return s;
}

std::string be16(unsigned v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

class Variants : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"compare", "identify", "pnmtorast"})
            if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed (tools/setup.sh)";
        folder_ = make_folder("variants");
    }
    std::string at(const std::string& name) const { return folder_ + "/" + name; }

    // Reads source through Tmgraph and writes it (PNG, TIFF, as named): "" when both worked,
    // else why not.
    static std::string to_png(const std::string& source, const std::string& png) {
        tmgraph::ImageInfo info;
        tmgraph::GetImageInfo(&info);
        info.filename = source;
        tmgraph::Image* image = tmgraph::ReadImage(&info);
        if (image == nullptr) return "not read: " + tmgraph::LastError();
        tmgraph::SetImageFileName(image, png);
        info.filename = png;
        tmgraph::SetImageInfo(&info, 1);
        const int ok = tmgraph::WriteImage(&info, image);
        tmgraph::DestroyImage(image);
        return ok == 1 ? "" : "not written: " + tmgraph::LastError();
    }
    // The pixels that differ between two pictures, as ImageMagick's compare counts them.
    static std::string differing(const std::string& a, const std::string& b) {
        const ProgramRun r = run_program({"compare", "-metric", "AE", a, b, "null:"});
        return r.err.empty() ? "compare said nothing" : r.err;
    }
    std::string folder_;
};

// Sun's run-length encoding: 0x80, a count n and a byte stand for n + 1 of that byte; 0x80
// itself is 0x80 0x00.
std::string sun_runs(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t n = 1;
        while (i + n < data.size() && n < 256 && data[i + n] == data[i]) ++n;
        if (n >= 3 || data[i] == '\x80') {
            out += '\x80', out += char(n - 1), out += data[i];
        } else {
            out.append(n, data[i]);
        }
        i += n;
    }
    return out;
}

TEST_F(Variants, RunLengthEncodedSunRasters) {
    write_file(
        at("mono.pbm"), "P4\n64 48\n" + [] {
            std::string bits;
            for (int y = 0; y < 48; ++y)
                for (int b = 0; b < 8; ++b) bits += (y / 8 + b) % 2 ? '\xFF' : '\x00';
            return bits;
        }());
    write_file(at("few.ppm"), ppm(64, 48, [](int x, int y) {
                   return (x / 8 + y / 8) % 2 ? Rgb{200, 10, 10} : Rgb{10, 10, 200};
               }));
    write_file(at("many.ppm"), ppm(70, 48, pattern));
    struct Case {
        const char* source;
        const char* sun;
    };
    const Case cases[] = {{"mono.pbm", "mono.ras"}, {"few.ppm", "few.ras"}, {"many.ppm", "many.ras"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sun);
        ProgramRun r = run_program({"sh", "-c", "pnmtorast -rle \"$0\" > \"$1\"", at(c.source), at(c.sun)});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string sun = read_file(at(c.sun));
        ASSERT_GT(sun.size(), 32u);
        // This pnmtorast (netpbm 11.01) writes pictures of more than 256 colours unencoded
        // whatever it is told: those runs are made here.
        if (sun.compare(20, 4, be32(1)) == 0) {
            const std::size_t maplength = std::size_t(uint8_t(sun[28])) << 24 | std::size_t(uint8_t(sun[29])) << 16 |
                                          std::size_t(uint8_t(sun[30])) << 8 | uint8_t(sun[31]);
            const std::string runs = sun_runs(sun.substr(32 + maplength));
            sun = sun.substr(0, 16) + be32(uint32_t(runs.size())) + be32(2) + sun.substr(24, 8 + maplength) + runs;
            write_file(at(c.sun), sun);
        }
        ASSERT_EQ(sun.compare(20, 4, be32(2)), 0) << "not run-length encoded";
        ASSERT_EQ(to_png(at(c.sun), at(std::string(c.sun) + ".png")), "");
        EXPECT_EQ(differing(at(std::string(c.sun) + ".png"), at(c.source)), "0");
    }
    // Cut inside its runs: netpbm's reason, and no picture.
    write_file(at("cut.ras"), read_file(at("mono.ras")).substr(0, 60));
    EXPECT_NE(to_png(at("cut.ras"), at("cut.png")), "");
    EXPECT_NE(tmgraph::LastError().find("rasttopnm"), std::string::npos) << tmgraph::LastError();
}

// A version 2 PICT of one DirectBitsRect: 16-bit or 32-bit pixels in the given pack type.
std::string direct_pict(int w, int h, unsigned bits, unsigned packType, bool macHeader, const Pattern& p) {
    const std::size_t rowBytes = std::size_t(w) * (bits == 16 ? 2 : 4);
    const std::string rect = be16(0) + be16(0) + be16(unsigned(h)) + be16(unsigned(w));
    std::string pict = be16(0) + rect + be16(0x0011) + be16(0x02FF) + be16(0x0C00) + be16(0xFFFE) + be16(0) +
                       be32(72u << 16) + be32(72u << 16) + rect + be32(0);
    pict += be16(0x001E);  // DefHilite: an opcode without data on the way
    pict += be16(0x009A) + be32(0xFF) + be16(unsigned(rowBytes) | 0x8000) + rect + be16(0) + be16(packType) + be32(0) +
            be32(72u << 16) + be32(72u << 16) + be16(16) + be16(bits) + be16(3) + be16(bits == 16 ? 5 : 8) + be32(0) +
            be32(0) + be32(0) + rect + rect + be16(0);
    // PackBits of items of one or two bytes: literal groups and runs of up to 128.
    auto packbits = [](const std::string& row, std::size_t item) {
        std::string out;
        const std::size_t n = row.size() / item;
        auto same = [&](std::size_t a, std::size_t b) { return row.compare(a * item, item, row, b * item, item) == 0; };
        for (std::size_t i = 0; i < n;) {
            std::size_t run = 1;
            while (i + run < n && run < 128 && same(i, i + run)) ++run;
            if (run >= 2) {
                out += char(257 - run), out += row.substr(i * item, item);
                i += run;
                continue;
            }
            std::size_t lit = 1;
            while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
            out += char(lit - 1), out += row.substr(i * item, lit * item);
            i += lit;
        }
        return out;
    };
    for (int y = 0; y < h; ++y) {
        std::string row, planes[3];
        for (int x = 0; x < w; ++x) {
            const Rgb c = p(x, y);
            if (bits == 16)
                row += be16(unsigned(c.r >> 3) << 10 | unsigned(c.g >> 3) << 5 | unsigned(c.b >> 3));
            else if (packType == 2)
                row += std::string{char(c.r), char(c.g), char(c.b)};
            else if (packType == 1)
                row += std::string{'\0', char(c.r), char(c.g), char(c.b)};
            planes[0] += char(c.r), planes[1] += char(c.g), planes[2] += char(c.b);
        }
        if (packType == 1 || packType == 2) {
            pict += row;
            continue;
        }
        const std::string packed = bits == 16 ? packbits(row, 2) : packbits(planes[0] + planes[1] + planes[2], 1);
        pict += (rowBytes > 250 ? be16(unsigned(packed.size())) : std::string(1, char(packed.size()))) + packed;
    }
    if (pict.size() % 2) pict += '\0';
    pict += be16(0x00FF);
    return (macHeader ? std::string(512, '\0') : std::string()) + pict;
}

TEST_F(Variants, PictPixelMapsOfEveryPackType) {
    struct Case {
        const char* name;
        int width;
        unsigned bits, packType;
        bool macHeader = true;
    };
    // Rows of at most 250 bytes count their packed bytes in a byte, longer ones in a word.
    const Case cases[] = {
        {"32-bit runs of components", 20, 32, 4},
        {"32-bit, wide rows", 70, 32, 4},
        {"32-bit, default packing", 20, 32, 0},
        {"32-bit unpacked", 20, 32, 1},
        {"32-bit unpacked, wide rows", 70, 32, 1},
        {"24-bit unpacked", 70, 32, 2},
        {"16-bit runs", 20, 16, 3},
        {"16-bit runs, wide rows", 130, 16, 3},
        {"16-bit unpacked", 20, 16, 1},
        {"without the Macintosh header", 20, 32, 4, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = at("d" + std::to_string(++n));
        write_file(name + ".pct", direct_pict(c.width, 9, c.bits, c.packType, c.macHeader, pattern));
        write_file(name + ".ppm", ppm(c.width, 9, pattern));
        ASSERT_EQ(to_png(name + ".pct", name + ".png"), "");
        EXPECT_EQ(differing(name + ".png", name + ".ppm"), "0");
        // 8-bit channels, as they came (a TIFF is written in the depth of the picture read).
        ASSERT_EQ(to_png(name + ".pct", name + ".tif"), "");
        EXPECT_EQ(identify(name + ".tif", "%z"), "8");
    }
    // 8-bit pixel maps in PackBits (PackBitsRect), as netpbm's ppmtopict writes them.
    if (have_program("ppmtopict")) {
        write_file(at("few.ppm"), ppm(40, 12, [](int x, int y) {
                       return Rgb{uint8_t(x / 5 * 30), uint8_t(y / 2 * 40), uint8_t((x + y) % 3 * 100)};
                   }));
        ASSERT_EQ(run_program({"sh", "-c", "ppmtopict \"$0\" > \"$1\"", at("few.ppm"), at("few.pct")}).status, 0);
        ASSERT_EQ(read_file(at("few.pct")).find(be16(0x0098)) != std::string::npos, true);
        ASSERT_EQ(to_png(at("few.pct"), at("few.png")), "");
        EXPECT_EQ(differing(at("few.png"), at("few.ppm")), "0");
    }
    // Version 1 (one-byte opcodes): a bitmap of unpacked rows, a set bit black.
    {
        const std::string rect = be16(0) + be16(0) + be16(2) + be16(16);
        const std::string rows = std::string("\xF0\x0F\xAA\x55", 4);
        write_file(at("v1.pct"), std::string(512, '\0') + be16(0) + rect + "\x11\x01" + "\x90" + be16(2) + rect + rect +
                                     rect + be16(0) + rows + "\xFF");
        write_file(at("v1.pbm"), "P4\n16 2\n" + rows);
        ASSERT_EQ(to_png(at("v1.pct"), at("v1.png")), "");
        EXPECT_EQ(differing(at("v1.png"), at("v1.pbm")), "0");
    }
    // Cut inside its pixels: the reason, and no picture.
    write_file(at("cut.pct"), direct_pict(70, 9, 32, 1, true, pattern).substr(0, 800));
    EXPECT_NE(to_png(at("cut.pct"), at("cut.png")), "");
    EXPECT_NE(tmgraph::LastError().find("damaged"), std::string::npos) << tmgraph::LastError();
}

// An OS/2 2.x bitmap (64-byte header, compression 4) of 24-bit runs: a run of two, three
// pixels as they are (nine bytes and a pad byte), a jump, line ends and the end.
TEST_F(Variants, Os2BitmapOfTwentyFourBitRuns) {
    const int w = 6, h = 3;
    auto bgr = [](const Rgb& c) { return std::string{char(c.b), char(c.g), char(c.r)}; };
    const Pattern p = [](int x, int y) { return Rgb{uint8_t(40 * x), uint8_t(80 * y), 200}; };
    std::string runs;
    for (int y = h - 1; y >= 1; --y) {  // rows from the bottom
        runs += '\x02' + bgr(p(0, y));
        runs += std::string("\x00\x03", 2) + bgr(p(2, y)) + bgr(p(3, y)) + bgr(p(4, y)) + '\0';
        runs += '\x01' + bgr(p(5, y));
        runs += std::string("\x00\x00", 2);
    }
    runs += std::string("\x00\x02\x04\x00", 4);  // four pixels right on the top line
    runs += '\x02' + bgr(p(4, 0));
    runs += std::string("\x00\x01", 2);
    std::string header = le32(64) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(24) + le32(4) +
                         le32(uint32_t(runs.size())) + le32(2835) + le32(2835) + le32(0) + le32(0);
    header += std::string(64 - header.size(), '\0');
    const uint32_t offset = 14 + 64;
    const std::string bmp = "BM" + le32(offset + uint32_t(runs.size())) + le32(0) + le32(offset) + header + runs;
    write_file(at("runs.bmp"), bmp);
    // The expected picture: the second pixel repeats the first; the jump leaves black.
    write_file(at("runs.ppm"), ppm(w, h, [&](int x, int y) {
                   if (y == 0) return x < 4 ? Rgb{0, 0, 0} : p(4, 0);
                   return x == 1 ? p(0, y) : p(x, y);
               }));
    ASSERT_EQ(to_png(at("runs.bmp"), at("runs.png")), "");
    EXPECT_EQ(identify(at("runs.png")), "PNG 6x3\n");
    ASSERT_EQ(to_png(at("runs.bmp"), at("runs.tif")), "");
    EXPECT_EQ(identify(at("runs.tif"), "%z"), "8");
    EXPECT_EQ(differing(at("runs.png"), at("runs.ppm")), "0");
    // Runs that stop before the last line: the reason, and no picture.
    write_file(at("cut.bmp"), bmp.substr(0, offset + 12));
    EXPECT_NE(to_png(at("cut.bmp"), at("cut.png")), "");
    EXPECT_NE(tmgraph::LastError().find("runs end"), std::string::npos) << tmgraph::LastError();
}

}  // namespace
