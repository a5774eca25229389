// Tmmisc: Windows Scrap objects, compound files built here sector by sector, give the
// picture of their presentation or native data; damaged ones write nothing.
#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <map>

#include "common/child_process.h"
#include "im_tool.h"
#include "misc_builders.h"
#include "tmmisc/tmmisc.h"

using namespace misctest;

namespace {

constexpr uint32_t kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSector = 0xFFFFFFFDu;

// A version 3 compound file (512-byte sectors, one FAT sector) with its streams under the
// root: those under 4096 bytes in the mini stream, the others in sectors of their own.
struct Compound {
    std::vector<std::pair<std::string, std::string>> streams;
    std::vector<uint32_t> fat{kFatSector};
    std::string body{};  // the sectors after the FAT sector

    uint32_t place(const std::string& data) {
        if (data.empty()) return kEnd;
        const uint32_t first = uint32_t(fat.size());
        const size_t count = (data.size() + 511) / 512;
        for (size_t i = 0; i < count; ++i) fat.push_back(i + 1 < count ? uint32_t(fat.size() + 1) : kEnd);
        body += data;
        body.resize(body.size() + (512 - data.size() % 512) % 512, '\0');
        return first;
    }
    static std::string entry(const std::string& name, uint8_t type, uint32_t child, uint32_t right, uint32_t start,
                             uint32_t size) {
        std::string e;
        for (char c : name) put16(e, uint8_t(c));
        put16(e, 0);
        e.resize(64, '\0');
        put16(e, unsigned(2 * name.size() + 2));
        e += char(type);
        e += char(1);  // black
        put32(e, kFree);
        put32(e, right);
        put32(e, child);
        e.resize(0x74, '\0');
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    }
    std::string bytes() {
        std::string mini, miniFat, dir;
        std::vector<uint32_t> starts;
        for (auto& [name, data] : streams) {
            if (data.size() >= 4096) {
                starts.push_back(place(data));
                continue;
            }
            const uint32_t first = uint32_t(mini.size() / 64);
            const size_t count = (data.size() + 63) / 64;
            for (size_t i = 0; i < count; ++i) put32(miniFat, i + 1 < count ? uint32_t(first + i + 1) : kEnd);
            starts.push_back(count ? first : kEnd);
            mini += data;
            mini.resize(mini.size() + (64 - data.size() % 64) % 64, '\0');
        }
        const uint32_t miniFatStart = place(miniFat), miniStart = place(mini);
        dir = entry("Root Entry", 5, streams.empty() ? kFree : 1, kFree, miniStart, uint32_t(mini.size()));
        for (size_t i = 0; i < streams.size(); ++i)
            dir += entry(streams[i].first, 2, kFree, i + 1 < streams.size() ? uint32_t(i + 2) : kFree, starts[i],
                         uint32_t(streams[i].second.size()));
        const uint32_t dirStart = place(dir);
        std::string h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        h.resize(0x18, '\0');
        for (unsigned v : {0x3Eu, 3u, 0xFFFEu, 9u, 6u}) put16(h, v);
        h.resize(0x2C, '\0');
        for (uint32_t v : {1u, dirStart, 0u, 4096u, miniFatStart, uint32_t(miniFat.size() + 511) / 512, kEnd, 0u, 0u})
            put32(h, v);
        for (int i = 1; i < 109; ++i) put32(h, kFree);
        std::string fatSector;
        for (size_t i = 0; i < 128; ++i) put32(fatSector, i < fat.size() ? fat[i] : kFree);
        return h + fatSector + body;
    }
};

class Scrap : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_folder("tmmisc-scrap"); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    int convert(const std::string& name, const std::string& bytes) {
        write_bytes(dir_ / (name + ".shs"), bytes);
        return tmmisc::convert(at(name + ".shs"), at(name + ".bmp")).ok ? 1 : 0;
    }
    fs::path dir_;
};

// A presentation stream of a standard clipboard format.
std::string presentation(uint32_t format, const std::string& data, uint32_t width = 0, uint32_t height = 0) {
    std::string s;
    put32(s, 0xFFFFFFFFu);
    put32(s, format);
    put32(s, 4);  // no target device
    for (uint32_t v : {1u, 0xFFFFFFFFu, 2u, 0u, width, height, uint32_t(data.size())}) put32(s, v);
    return s + data;
}

// A packaged file in OLE 1 native data.
std::string package(const std::string& file) {
    std::string p;
    put16(p, 2);
    p += std::string("pic.png\0C:\\pic.png\0", 19);
    put16(p, 0);
    put16(p, 3);
    const std::string temp("C:\\TEMP\\pic.png\0", 16);
    put32(p, uint32_t(temp.size()));
    p += temp;
    put32(p, uint32_t(file.size()));
    p += file;
    std::string s;
    put32(s, uint32_t(p.size()));
    return s + p;
}

TEST_F(Scrap, BitmapPresentationAndPackagedPicturesAreTakenOut) {
    // 50 x 30 at 24 bits is past the mini stream's limit; 7 x 3 at 8 bits is in it.
    ASSERT_TRUE(magick({"-size", "50x30", "xc:rgb(0,0,255)", "-fill", "rgb(255,0,0)", "-draw", "point 49,29", "-type",
                        "TrueColor", "BMP3:" + at("big.bmp")}));
    ASSERT_TRUE(magick({"-size", "7x3", "xc:rgb(0,255,0)", "-fill", "rgb(255,0,0)", "-draw", "point 6,2", "-type",
                        "Palette", "BMP3:" + at("small.bmp")}));
    ASSERT_TRUE(magick(
        {"-size", "5x4", "xc:rgb(255,255,0)", "-fill", "rgb(0,0,255)", "-draw", "point 4,3", "PNG24:" + at("p.png")}));
    const std::string big = read_bytes(dir_ / "big.bmp").substr(14), small = read_bytes(dir_ / "small.bmp").substr(14);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> streams;
        const char* size;
        int x, y;
        const char* colour;
    };
    const std::string ole("\x01Ole", 4), pres("\x02OlePres000", 11);
    const std::vector<Case> cases = {
        {"big", {{ole + "10Native", "junk"}, {pres, presentation(8, big)}}, "50 30\n", 49, 29, "255,0,0"},
        {"small", {{pres, presentation(8, small)}}, "7 3\n", 6, 2, "255,0,0"},
        {"packaged", {{ole + "10Native", package(read_bytes(dir_ / "p.png"))}}, "5 4\n", 4, 3, "0,0,255"},
        {"paintbrush",
         {{ole + "10Native",
           [&] {
               std::string s;
               put32(s, uint32_t(small.size() + 14));
               return s + read_bytes(dir_ / "small.bmp");
           }()}},
         "7 3\n",
         0,
         0,
         "0,255,0"},
    };
    for (const Case& c : cases) {
        Compound file{c.streams};
        ASSERT_EQ(convert(c.name, file.bytes()), 1) << c.name;
        const std::string bmp = at(std::string(c.name) + ".bmp");
        EXPECT_EQ(format_of(bmp).substr(0, 3), "BMP") << c.name;
        EXPECT_EQ(size_of(bmp), c.size) << c.name;
        EXPECT_EQ(pixel(bmp, c.x, c.y), c.colour) << c.name;
    }
}

// A 1-bit Paintbrush picture has no alpha channel: what it converts to must not depend on
// what the allocator left in memory.
TEST_F(Scrap, OneBitPaintbrushPictureIsTheSameWhateverMemoryHeld) {
    ASSERT_TRUE(magick({"-size", "9x5", "xc:white", "-fill", "black", "-draw", "point 8,4", "-type", "Bilevel",
                        "BMP3:" + at("mono.bmp")}));
    std::string native;
    put32(native, uint32_t(read_bytes(dir_ / "mono.bmp").size()));
    Compound file{{{std::string("\x01Ole10Native", 13), native + read_bytes(dir_ / "mono.bmp")}}};
    const std::string bytes = file.bytes();
    std::string written[2];
    for (int fill : {0, 65}) {
        mallopt(M_PERTURB, fill);
        const std::string name = "mono" + std::to_string(fill);
        ASSERT_EQ(convert(name, bytes), 1) << fill;
        EXPECT_EQ(pixel(at(name + ".bmp"), 0, 0), "255,255,255") << fill;
        EXPECT_EQ(pixel(at(name + ".bmp"), 8, 4), "0,0,0") << fill;
        written[fill ? 1 : 0] = read_bytes(dir_ / (name + ".bmp"));
    }
    mallopt(M_PERTURB, 0);
    EXPECT_EQ(written[0], written[1]);
}

TEST_F(Scrap, MetafilePresentationIsDrawn) {
    const std::string wmf = red_left_half_wmf().substr(22);  // without its placeable header
    Compound file{{{std::string("\x02OlePres000", 11), presentation(3, wmf, 2540, 1270)}}};
    ASSERT_EQ(convert("wmf", file.bytes()), 1);
    const std::string bmp = at("wmf.bmp");
    const std::string size = size_of(bmp);
    const int w = std::stoi(size), h = std::stoi(size.substr(size.find(' ')));
    ASSERT_GT(w, 10);
    ASSERT_GT(h, 4);
    EXPECT_EQ(pixel(bmp, w / 4, h / 2), "255,0,0");
    EXPECT_EQ(pixel(bmp, w * 3 / 4, h / 2), "255,255,255");
}

TEST_F(Scrap, DamagedLoopingAndPictureLessFilesWriteNothing) {
    ASSERT_TRUE(magick({"-size", "50x30", "xc:rgb(0,0,255)", "-type", "TrueColor", "BMP3:" + at("big.bmp")}));
    const std::string pres("\x02OlePres000", 11);
    Compound good{{{pres, presentation(8, read_bytes(dir_ / "big.bmp").substr(14))}}};
    const std::string whole = good.bytes();
    auto fat_entry = [&](std::string bytes, size_t index, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[512 + 4 * index + i] = char(value >> (8 * i) & 0xFF);
        return bytes;
    };
    std::map<std::string, std::string> damaged = {
        {"cut", whole.substr(0, whole.size() / 2)},
        {"header", whole.substr(0, 300)},
        {"loop", fat_entry(whole, 2, 1)},  // the picture's second sector leads back to its first
        {"self", fat_entry(whole, 1, 1)},
        {"outside", fat_entry(whole, 3, 5000)},
        {"signature", "\xD0\xCF\x11\xE0" + whole.substr(4, 4) + whole},
        {"text", Compound{{{"CONTENTS", "just some words, no picture"}, {pres, presentation(1, "text")}}}.bytes()},
        {"empty", Compound{}.bytes()},
    };
    // The directory's first sector as its own successor: a directory chain that loops.
    const uint32_t dirStart = uint32_t(uint8_t(whole[0x30]));
    damaged["directory"] = fat_entry(whole, dirStart, dirStart);
    for (const auto& [name, bytes] : damaged) {
        EXPECT_EQ(convert(name, bytes), 0) << name;
        EXPECT_FALSE(fs::exists(dir_ / (name + ".bmp"))) << name;
    }
    EXPECT_EQ(convert("good", whole), 1);
}

// The batch program sends Scrap objects through this reader to its bitmap targets.
TEST_F(Scrap, BatchTurnsScrapIntoPng) {
    ASSERT_TRUE(magick(
        {"-size", "6x4", "xc:rgb(0,0,255)", "-fill", "rgb(255,0,0)", "-draw", "point 5,3", "BMP3:" + at("src.bmp")}));
    Compound file{{{std::string("\x02OlePres000", 11), presentation(8, read_bytes(dir_ / "src.bmp").substr(14))}}};
    write_bytes(dir_ / "Clip.shs", file.bytes());
    write_bytes(dir_ / "None.shs", Compound{{{"CONTENTS", "no picture"}}}.bytes());
    fs::create_directories(dir_ / "out");
    const fs::path log = dir_ / "batch.log";
    const tram::ChildRun r = tram::run_child({std::string(TM_BIN_DIR) + "/tramorine-batch", "--out", at("out"), "--to",
                                              "PNG", at("Clip.shs"), at("None.shs")},
                                             "", log.string(), std::chrono::seconds(120));
    const std::string output = read_bytes(log) + r.errorText;
    const std::string png = at("out/Clip.png");
    ASSERT_TRUE(fs::exists(png)) << output;
    EXPECT_EQ(format_of(png), "PNG\n");
    EXPECT_EQ(size_of(png), "6 4\n");
    EXPECT_EQ(pixel(png, 5, 3), "255,0,0");
    EXPECT_EQ(pixel(png, 0, 0), "0,0,255");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "None.png")) << output;
    EXPECT_NE(output.find("None.shs"), std::string::npos) << output;
}

}  // namespace
