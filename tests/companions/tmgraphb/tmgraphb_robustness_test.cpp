// Truncated and corrupt files of every type the bitmap library reads: a clean failure (a
// non-zero result) or a picture, never a crash or a read past the end; and files built
// byte by byte whose runs, offsets, chunk and size fields point outside the picture or the
// file, each with the outcome it must have.
#include <random>

#include "picture_files.h"

namespace bmptest {
namespace {

struct Sample {
    const char* ext;
    std::vector<std::string> colours;
    const char* options;
};

const Sample kSamples[] = {
    {"bmp", {"-colors", "16"}, ""},
    {"bmp", {"-type", "TrueColor"}, ""},
    {"iff", {"-colors", "200"}, "compress=1 "},
    {"iff", {"-type", "TrueColor"}, "compress=0 "},
    {"img", {"-monochrome"}, ""},
    {"img", {"-colors", "16"}, ""},
    {"kps", {"-colors", "200"}, ""},
    {"vid", {"-type", "TrueColor"}, ""},
    {"iax", {"-colorspace", "Gray", "-type", "Palette"}, ""},
};

class Robustness : public Folder {
protected:
    // The bytes of a good file of the sample's type, written by the library.
    std::string sample_bytes(const Sample& s) {
        Pic pic;
        if (read_pic(source("src.bmp", 33, 21, s.colours), pic) != 0) return {};
        const std::string good = at(std::string("good.") + s.ext);
        if (write_pic(good, pic, s.options) != 0) return {};
        return read_file(good);
    }
    // Where a damaged copy goes; a KIPS copy gets the good palette file beside it.
    std::string damaged_name(const Sample& s, const std::string& base) {
        if (std::string(s.ext) == "kps")
            fs::copy_file(at("good.pal"), at(base + ".pal"), fs::copy_options::overwrite_existing);
        return at(base + "." + s.ext);
    }
};

TEST_F(Robustness, TruncatedFilesFailCleanly) {
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.ext);
        const std::string bytes = sample_bytes(s);
        ASSERT_FALSE(bytes.empty());
        const std::string cut = damaged_name(s, "cut");
        for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 300) {
            write_file(cut, bytes.substr(0, n));
            Pic back;
            // A headerless IAX file cut at a whole row is a smaller picture: give it an
            // odd length instead.
            if (std::string(s.ext) == "iax") write_file(cut, bytes.substr(0, n | 1));
            EXPECT_NE(read_pic(cut, back), 0) << "cut at " << n << " of " << bytes.size();
        }
    }
}

TEST_F(Robustness, CorruptFilesNeverCrash) {
    std::mt19937 random(1234);
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.ext);
        const std::string bytes = sample_bytes(s);
        ASSERT_FALSE(bytes.empty());
        const std::string bad = damaged_name(s, "bad");
        for (int round = 0; round < 300; ++round) {
            std::string damaged = bytes;
            // Mostly the header, where sizes and counts live.
            int hits = 1 + int(random() % 4);
            for (int k = 0; k < hits; ++k) {
                size_t at = random() % 2 ? random() % std::min<size_t>(64, damaged.size()) : random() % damaged.size();
                damaged[at] = char(random() % 3 == 0 ? 0xff : random());
            }
            write_file(bad, damaged);
            Pic back;
            if (read_pic(bad, back) == 0) {
                ASSERT_GT(back.header.w, 0);
                ASSERT_GT(back.header.h, 0);
                ASSERT_EQ(back.data.size(), size_t(back.stride()) * size_t(back.header.h));
            }
        }
    }
}

TEST_F(Robustness, SizeFieldsAreNotTrusted) {
    // A bitmap claiming 3000 x 3000 pixels in a 100-byte file.
    std::string bmp(100, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    uint32_t big = 3000;
    std::memcpy(bmp.data() + 18, &big, 4);
    std::memcpy(bmp.data() + 22, &big, 4);
    bmp[26] = 1;
    bmp[28] = 24;
    write_file(at("huge.bmp"), bmp);
    Pic pic;
    EXPECT_EQ(read_pic(at("huge.bmp"), pic), tmgraphb::kGbmErrRead);
    // Beyond the library's size bound: refused before any allocation.
    big = 1u << 20;
    std::memcpy(bmp.data() + 18, &big, 4);
    write_file(at("huge.bmp"), bmp);
    EXPECT_EQ(read_pic(at("huge.bmp"), pic), tmgraphb::kGbmErrBadSize);
    // An IFF whose FORM and chunk sizes lie.
    std::string iff = "FORM\xff\xff\xff\xffILBMBMHD\x00\x00\x00\x14";
    iff += std::string("\x7f\xff\x7f\xff\0\0\0\0\x08\0\x01\0\0\0\x01\x01\0\0\0\0", 20);
    iff += "BODY\x7f\xff\xff\xff\x80\x80";
    write_file(at("lies.iff"), iff);
    EXPECT_NE(read_pic(at("lies.iff"), pic), 0);
}

// Little-endian and big-endian fields, appended.
struct Bytes {
    std::string s;
    Bytes& raw(const std::string& b) {
        s += b;
        return *this;
    }
    Bytes& u8(unsigned v) {
        s += char(v & 255);
        return *this;
    }
    Bytes& le16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& le32(uint32_t v) { return le16(v & 0xffff).le16(v >> 16); }
    Bytes& be16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xffff); }
};

// A Windows bitmap with a 40-byte header and a grey palette (index i is grey i*255/(n-1)).
std::string bmp_file(int32_t w, int32_t h, int bpp, uint32_t compression, const std::string& data,
                     uint32_t offBits = 0) {
    const uint32_t colours = bpp <= 8 ? 1u << bpp : 0;
    Bytes f;
    f.raw("BM").le32(0).le32(0).le32(offBits ? offBits : 54 + 4 * colours).le32(40);
    f.le32(uint32_t(w)).le32(uint32_t(h)).le16(1).le16(unsigned(bpp)).le32(compression);
    f.le32(uint32_t(data.size())).le32(2835).le32(2835).le32(colours).le32(0);
    for (uint32_t i = 0; i < colours; ++i) {
        const unsigned g = i * 255 / (colours - 1);
        f.u8(g).u8(g).u8(g).u8(0);
    }
    return f.s + data;
}

// A FORM ILBM of one plane with BMHD (w, h, planes, compression), then the extra chunks
// and a BODY.
std::string ilbm_file(unsigned w, unsigned h, unsigned planes, unsigned compression, const std::string& body,
                      const std::string& extra = "") {
    Bytes bmhd;
    bmhd.raw("BMHD").be32(20).be16(w).be16(h).be32(0).u8(planes).u8(0).u8(compression).u8(0);
    bmhd.be16(0).u8(10).u8(11).be16(w).be16(h);
    Bytes chunks;
    chunks.raw("ILBM").raw(bmhd.s).raw(extra).raw("BODY").be32(uint32_t(body.size())).raw(body);
    if (body.size() & 1) chunks.u8(0);
    return Bytes().raw("FORM").be32(uint32_t(chunks.s.size())).raw(chunks.s).s;
}

// A GEM raster with the plain 8-word header.
std::string gem_file(unsigned w, unsigned h, unsigned planes, unsigned patternLen, const std::string& data) {
    return Bytes().be16(1).be16(8).be16(planes).be16(patternLen).be16(85).be16(85).be16(w).be16(h).raw(data).s;
}

std::string bytes(std::initializer_list<unsigned> list) {
    Bytes b;
    for (unsigned v : list) b.u8(v);
    return b.s;
}

struct Crafted {
    const char* what;
    const char* ext;
    std::string file;
    int result;        // the library's code
    int w = 0, h = 0;  // on success: the picture's size
    struct Pixel {
        int x, y, r, g, b;
    };                               // y from the top
    std::vector<Pixel> pixels = {};  // on success: some of its pixels
};

TEST_F(Robustness, CraftedRunsOffsetsAndSizesGiveTheirOutcome) {
    using namespace tmgraphb;
    const Crafted cases[] = {
        // A run of 6 into a row of 4 and a delta far outside the picture: the pixels that
        // fall outside are dropped, the rest of the picture stays.
        {"RLE8 run past the row end, delta past the picture",
         "bmp",
         bmp_file(4, 2, 8, 1, bytes({6, 9, 0, 0, 0, 2, 200, 200, 2, 7, 0, 1})),
         kGbmOk,
         4,
         2,
         {{0, 1, 9, 9, 9}, {3, 1, 9, 9, 9}, {0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}},
        {"RLE8 without an end marker", "bmp", bmp_file(4, 2, 8, 1, bytes({4, 9})), kGbmErrRead},
        {"RLE4 literal run longer than the data", "bmp", bmp_file(4, 1, 4, 2, bytes({0, 8, 0x12})), kGbmErrRead},
        {"pixel offset beyond the end", "bmp", bmp_file(2, 2, 24, 0, std::string(16, '\0'), 1000), kGbmErrRead},
        {"fewer rows than the height", "bmp", bmp_file(4, 4, 24, 0, std::string(12, '\x40')), kGbmErrRead},
        {"negative width", "bmp", bmp_file(-4, 2, 24, 0, std::string(24, '\0')), kGbmErrBadSize},
        {"RLE in a top-down bitmap", "bmp", bmp_file(4, -2, 8, 1, bytes({0, 1})), kGbmErrNotSupported},
        // A 32-bit mask covers the whole pixel: its top eight bits are the channel.
        {"32-bit bitfields with a full-width mask",
         "bmp",
         bmp_file(1, 1, 32, 3, Bytes().le32(0xffffffff).le32(0).le32(0).le32(0x80000000).s, 66),
         kGbmOk,
         1,
         1,
         {{0, 0, 128, 0, 0}}},
        {"ByteRun1 run longer than the row",
         "iff",
         ilbm_file(16, 1, 1, 1, bytes({0x81, 0xff})),
         kGbmOk,
         16,
         1,
         {{0, 0, 255, 255, 255}, {15, 0, 255, 255, 255}}},
        {"ByteRun1 literal cut short", "iff", ilbm_file(16, 2, 1, 1, bytes({3, 0xff})), kGbmErrRead},
        {"BODY shorter than the rows", "iff", ilbm_file(16, 4, 1, 0, bytes({0xff, 0xff})), kGbmErrRead},
        {"CMAP size past the end of the FORM", "iff",
         ilbm_file(16, 1, 1, 0, bytes({0, 0}), Bytes().raw("CMAP").be32(0xffff).raw("\xff\0\0").s), kGbmErrRead},
        {"no planes", "iff", ilbm_file(16, 1, 0, 0, bytes({0, 0})), kGbmErrNotSupported},
        {"zero width", "iff", ilbm_file(0, 1, 1, 0, bytes({0, 0})), kGbmErrBadSize},
        // Replication of 5 lines where 2 are left: the picture ends, black.
        {"GEM replication past the last line",
         "img",
         gem_file(8, 2, 1, 1, bytes({0, 0, 0xff, 5, 0x81})),
         kGbmOk,
         8,
         2,
         {{0, 0, 0, 0, 0}, {7, 1, 0, 0, 0}}},
        {"GEM pattern run past the line end",
         "img",
         gem_file(8, 1, 1, 2, bytes({0, 5, 0xaa, 0x55})),
         kGbmOk,
         8,
         1,
         {{0, 0, 0, 0, 0}, {1, 0, 255, 255, 255}}},
        {"GEM literal run longer than the data", "img", gem_file(8, 1, 1, 1, bytes({0x80, 16, 0xff})), kGbmErrRead},
        {"GEM broken replication item", "img", gem_file(8, 1, 1, 1, bytes({0, 0, 0xfe, 1})), kGbmErrBadMagic},
        {"GEM data ends before the last line", "img", gem_file(8, 3, 1, 1, bytes({0x81})), kGbmErrRead},
        {"KIPS without its palette file", "kps",
         Bytes().raw("DFIMAG00").le16(2).le16(1).raw(std::string(20, '\0')).raw("\1\2").s, kGbmErrNotFound},
        {"KIPS size beyond its data", "kps", Bytes().raw("DFIMAG00").le16(300).le16(300).raw(std::string(40, '\0')).s,
         kGbmErrRead},
        {"VID of zero width", "vid", Bytes().raw("YUV12C").le16(0).le16(0).le16(0).le16(0).le16(1).s, kGbmErrBadSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = at(std::string("crafted.") + c.ext);
        fs::remove(at("crafted.pal"));
        write_file(name, c.file);
        Pic pic;
        ASSERT_EQ(read_pic(name, pic), c.result);
        if (c.result != kGbmOk) continue;
        EXPECT_EQ(pic.header.w, c.w);
        EXPECT_EQ(pic.header.h, c.h);
        for (const auto& p : c.pixels)
            EXPECT_EQ(pic.rgb(p.x, p.y), (std::array<int, 3>{p.r, p.g, p.b})) << "pixel " << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace bmptest
