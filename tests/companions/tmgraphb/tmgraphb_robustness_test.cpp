// Truncated and corrupt files of every type the bitmap library reads: a clean failure (a
// non-zero result) or a picture, never a crash or a read past the end. The fixtures of
// tests/fixtures/tmgraphb are inputs the fuzzers found.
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
    bmp[0] = 'B'; bmp[1] = 'M';
    bmp[10] = 54; bmp[14] = 40;
    uint32_t big = 3000;
    std::memcpy(bmp.data() + 18, &big, 4);
    std::memcpy(bmp.data() + 22, &big, 4);
    bmp[26] = 1; bmp[28] = 24;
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

TEST_F(Robustness, FuzzerFindingsFailCleanly) {
    const fs::path fixtures = fs::path(TM_SOURCE_DIR) / "tests/fixtures/tmgraphb";
    if (!fs::exists(fixtures)) GTEST_SKIP() << "no fuzzer findings";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".pal") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string copy = at(entry.path().filename().string());
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
        Pic pic;
        read_pic(copy, pic);  // must return, whatever the result
        ++seen;
    }
    SUCCEED() << seen << " findings read";
}

}  // namespace
}  // namespace bmptest
