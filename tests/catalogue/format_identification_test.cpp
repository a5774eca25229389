// Format identification: every catalogue extension through the three operations, the
// content sniffs on small files made here, and the compatibility rule.
#include "tests/support/format_numbers.h"
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace tram;

namespace {

struct ExtensionCase {
    const char* ext;
    int sourceRoute;
    int formatCode;
    int targetRoute;  // with source and target codes that trigger no special rule
};

// Every extension the catalogue knows that is decided by its name alone.
const ExtensionCase kExtensions[] = {
    {".301", 1, 193, 255}, {".411", 3, 176, 255},   {".8svx", 8, 1, 8},     {".afl", 3, 227, 255},
    {".ai", 1, 190, 255},  {".aif", 8, 2, 8},       {".aiff", 8, 2, 8},     {".al", 8, 3, 8},
    {".ani", 1, 220, 255}, {".atk", 3, 97, 3},      {".au", 8, 4, 8},       {".avs", 1, 2, 1},
    {".awg", 6, 203, 255}, {".bfl", 3, 225, 255},   {".bga", 2, 3, 2},      {".bie", 1, 126, 1},
    {".bmf", 6, 221, 255}, {".bmp", 1, 4, 1},       {".cam", 6, 188, 255},  {".clp", 6, 10, 255},
    {".cmt", 3, 184, 255}, {".cmu", 3, 11, 3},      {".cmx", 6, 222, 255},  {".cur", 1, 199, 14},
    {".dcm", 1, 159, 255}, {".dcx", 1, 12, 1},      {".dib", 1, 13, 1},     {".dis", 3, 172, 255},
    {".doo", 3, 217, 255}, {".e4e", 1, 65, 255},    {".emf", 6, 16, 255},   {".epi", 1, 162, 1},
    {".eps", 1, 17, 1},    {".epson", 255, 175, 3}, {".ept", 1, 135, 1},    {".fac", 3, 20, 3},
    {".fax", 1, 21, 1},    {".fits", 1, 22, 255},   {".flc", 6, 223, 255},  {".fts", 1, 22, 1},
    {".gem", 2, 201, 255}, {".gif", 1, 24, 1},      {".gry", 255, 32, 1},   {".ham", 2, 208, 255},
    {".hcom", 8, 6, 8},    {".hdf", 5, 33, 5},      {".hf", 3, 164, 3},     {".hgl", 3, 173, 255},
    {".hp", 3, 173, 255},  {".iax", 2, 35, 2},      {".ica", 1, 200, 255},  {".icb", 1, 169, 1},
    {".ico", 1, 36, 2},    {".iff", 2, 41, 2},      {".img", 2, 42, 2},     {".j6i", 1, 195, 255},
    {".j6s", 8, 198, 255}, {".jpeg", 1, 43, 255},   {".jpg", 1, 43, 1},     {".k25", 3, 192, 255},
    {".kdc", 1, 210, 255}, {".koa", 3, 183, 3},     {".kps", 2, 158, 2},    {".lbm", 2, 45, 2},
    {".lff", 3, 219, 3},   {".m1v", 9, 189, 255},   {".m2v", 9, 161, 255},  {".mac", 3, 46, 3},
    {".maud", 8, 7, 8},    {".mgr", 255, 47, 3},    {".mid", 255, 8, 8},    {".mif", 1, 127, 1},
    {".mng", 1, 134, 1},   {".mod", 8, 9, 255},     {".mp1", 12, 255, 255}, {".mp2", 12, 255, 255},
    {".mp3", 12, 11, 13},  {".mpeg", 9, 157, 255},  {".mpg", 9, 157, 1},    {".mrf", 3, 102, 3},
    {".mtv", 1, 48, 1},    {".neo", 6, 103, 3},     {".ofx", 1, 202, 255},  {".org", 1, 206, 255},
    {".p7", 1, 171, 1},    {".pat", 6, 233, 255},   {".pbm", 1, 49, 1},     {".pc1", 6, 214, 255},
    {".pc3", 6, 215, 255}, {".pcd", 1, 50, 1},      {".pcl", 1, 51, 1},     {".pct", 1, 52, 1},
    {".pcx", 1, 53, 1},    {".pdb", 3, 154, 3},     {".pdf", 1, 56, 1},     {".pdx", 1, 180, 255},
    {".pgm", 1, 57, 1},    {".pi1", 3, 58, 3},      {".pi3", 3, 59, 3},     {".pix", 3, 61, 3},
    {".plt", 3, 173, 255}, {".pmp", 1, 196, 255},   {".pms", 6, 182, 6},    {".png", 1, 62, 1},
    {".pnm", 1, 106, 1},   {".pot", 6, 212, 6},     {".ppm", 1, 63, 1},     {".ps", 1, 64, 1},
    {".psd", 1, 65, 1},    {".q4", 3, 229, 255},    {".qrt", 3, 172, 255},  {".rad", 1, 166, 255},
    {".ras", 1, 66, 1},    {".raw", 8, 12, 8},      {".rgb", 1, 68, 1},     {".rla", 3, 69, 4},
    {".rle", 1, 72, 4},    {".sb", 8, 13, 8},       {".scr", 3, 107, 6},    {".sct", 1, 181, 255},
    {".sdd", 6, 204, 255}, {".sf", 8, 14, 8},       {".sfi", 255, 255, 3},  {".sfw", 1, 163, 255},
    {".sgi", 1, 68, 1},    {".shs", 6, 231, 255},   {".sit", 6, 118, 6},    {".six", 255, 255, 3},
    {".sj1", 1, 197, 255}, {".sld", 3, 123, 255},   {".smp", 8, 15, 8},     {".sna", 6, 111, 6},
    {".sndr", 8, 18, 8},   {".sndt", 8, 19, 8},     {".sp", 6, 114, 6},     {".spc", 3, 155, 255},
    {".spu", 3, 104, 3},   {".st4", 6, 216, 255},   {".st5", 6, 216, 255},  {".st6", 6, 216, 255},
    {".st7", 6, 216, 255}, {".st8", 6, 216, 255},   {".sun", 1, 66, 255},   {".sw", 8, 20, 8},
    {".sys", 1, 156, 1},   {".tga", 1, 80, 1},      {".tif", 1, 81, 1},     {".tim", 1, 153, 255},
    {".ttf", 1, 209, 255}, {".txt", 11, 1, 11},     {".txw", 8, 21, 8},     {".ub", 8, 22, 8},
    {".ul", 8, 23, 8},     {".uw", 8, 24, 8},       {".vbm", 255, 255, 3},  {".vcr", 1, 83, 1},
    {".vda", 1, 168, 1},   {".vga", 2, 82, 2},      {".vid", 2, 84, 2},     {".vif", 1, 93, 1},
    {".voc", 8, 25, 8},    {".vst", 1, 170, 1},     {".wav", 8, 26, 8},     {".wmf", 6, 85, 255},
    {".wrl", 255, 150, 3}, {".wve", 8, 27, 8},      {".xbm", 1, 86, 1},     {".xpm", 1, 87, 1},
    {".xwd", 1, 88, 1},    {".yuv", 1, 89, 1},      {".z80", 6, 113, 6},    {".zmf", 6, 187, 255},
    {".zx", 255, 116, 6},  {".zxs", 3, 213, 255},
};

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

class ExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTable, AllThreeOperationsInAnyCase) {
    const ExtensionCase& c = GetParam();
    // The folder name has a dot of its own, and the files do not exist: no sniff is needed.
    for (const std::string& path :
         {std::string("/no/such.dir/photo") + c.ext, std::string("/no/such.dir/PHOTO") + upper(c.ext)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(int(classify_source(path, 0)), c.sourceRoute);
        EXPECT_EQ(int(source_format_code(path)), c.formatCode);
        EXPECT_EQ(int(classify_target(path, FormatCode(0), FormatCode(0))), c.targetRoute);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ExtensionTable, ::testing::ValuesIn(kExtensions), [](const auto& info) {
    std::string name = info.param.ext + 1;
    return name;
});

TEST(Extension, MixedCaseJpegNames) {
    for (const char* path : {"/p/PHOTO.JPG", "/p/photo.jpg", "/p/photo.Jpeg"}) {
        EXPECT_EQ(classify_source(path, 0), 1) << path;
        EXPECT_EQ(source_format_code(path), 43) << path;
    }
}

TEST(Extension, EveryAifPrefixIsAiff) {
    for (const char* path : {"/s/song.aifc", "/s/SONG.AIFC", "/s/song.aif", "/s/song.AIFF", "/s/x.aif-anything"}) {
        EXPECT_EQ(classify_source(path, 0), 8) << path;
        EXPECT_EQ(source_format_code(path), 2) << path;
        EXPECT_EQ(classify_target(path, FormatCode(0), FormatCode(0)), 8) << path;
    }
    // Shorter or different beginnings are not AIFF.
    EXPECT_EQ(classify_source("/s/a.ai", 0), 1);
    EXPECT_EQ(classify_target("/s/a.ai", FormatCode(0), FormatCode(0)), TargetRoute::None);
    EXPECT_EQ(classify_source("/s/a.afi", 0), SourceRoute::None);
}

TEST(Extension, NamesWithoutAKnownExtension) {
    for (const char* path :
         {"/p/README", "/p.d/README", "", "/p/x.", "/p/x.xim", "/p/x.jpg.bak", "/p/x.jpgx", "/p/x.jp"}) {
        EXPECT_EQ(classify_source(path, 0), SourceRoute::None) << path;
        EXPECT_EQ(classify_target(path, FormatCode(0), FormatCode(0)), TargetRoute::None) << path;
    }
    EXPECT_EQ(source_format_code("/p.d/README"), kUnlisted);
}

TEST(Avi, RouteFollowsTheTargetListSelection) {
    EXPECT_EQ(classify_source("/v/clip.avi", kAviMifTargetIndex), 7);
    for (int index : {-1, 0, 28, 30, 31, 87}) EXPECT_EQ(classify_source("/v/clip.AVI", index), 1) << index;
    EXPECT_EQ(source_format_code("/v/clip.avi"), 92);
    EXPECT_EQ(classify_target("/v/clip.avi", FormatCode(0), FormatCode(0)), 7);
}

TEST(TargetRules, MpgDependsOnTheSourceAndYuvOnTheTargetCode) {
    EXPECT_EQ(classify_target("/t/a.mpg", FormatCode(92), FormatCode(157)), 7);
    EXPECT_EQ(classify_target("/t/a.MPG", FormatCode(92), FormatCode(0)), 7);
    for (int code : {0, 4, 157, 255})
        EXPECT_EQ(classify_target("/t/a.mpg", FormatCode(code), FormatCode(157)), 1) << code;
    EXPECT_EQ(classify_target("/t/a.yuv", FormatCode(0), FormatCode(130)), 3);
    EXPECT_EQ(classify_target("/t/a.YUV", FormatCode(92), FormatCode(130)), 3);
    for (int code : {0, 89, 92, 255})
        EXPECT_EQ(classify_target("/t/a.yuv", FormatCode(92), FormatCode(code)), 1) << code;
    // The codes change nothing elsewhere.
    EXPECT_EQ(classify_target("/t/a.bmp", FormatCode(92), FormatCode(130)), 1);
}

TEST(TargetRules, SniffedSourceExtensionsAsTargets) {
    EXPECT_EQ(classify_target("/t/a.pic", FormatCode(0), FormatCode(0)), 6);
    EXPECT_EQ(classify_target("/t/a.snd", FormatCode(0), FormatCode(0)), 8);
    EXPECT_EQ(classify_target("/t/a.cdr", FormatCode(0), FormatCode(0)), 8);  // CD audio: the only CDR target
    for (const char* path : {"/t/a.bin", "/t/a.fli", "/t/a.xif"})
        EXPECT_EQ(classify_target(path, FormatCode(0), FormatCode(0)), TargetRoute::None) << path;
}

// ---- content sniffing ----

class Sniff : public tram::test::TempFolder {
protected:
    Sniff() : TempFolder("catalogue-sniff") {}

    std::string write(const std::string& name, const std::string& bytes) {
        tram::test::write_file(at(name), bytes);
        return at(name);
    }
    std::string missing(const std::string& name) const { return at(name); }
};

struct SniffCase {
    const char* what;
    const char* name;
    std::string bytes;
    int sourceRoute;
    int formatCode;
};

std::string padded(std::string head, size_t size) {
    head.resize(size, 'x');
    return head;
}

const SniffCase kSniffCases[] = {
    {"bin, 3 bytes", "a.bin", "GGG"s, 255, 255},
    {"bin beginning with G", "a.bin", "G\x01\x02\x03"s, 3, 224},
    {"bin beginning with g", "a.BIN", "g\x01\x02\x03"s, 255, 255},
    {"bin beginning with another byte", "a.bin", "XG\x02\x03\x04"s, 255, 255},
    {"cdr RIFF", "a.cdr", "RIFF\x10\0\0\0CDR"s, 6, 205},
    {"cdr lower-case riff", "a.cdr", "riff"s, 6, 205},
    {"cdr audio", "a.CDR", padded("\x01\x02", 2352), 8, 5},
    {"cdr, 3 bytes", "a.cdr", "RIF"s, 255, 255},
    {"fli with the FLC bytes", "a.fli", "\xD4\x6E\x00\x00\x12\xAF"s, 6, 223},
    {"fli otherwise", "a.FLI", "\x6E\xD4\x00\x00\x11\xAF"s, 3, 226},
    {"fli, Animator FLI header", "a.fli", "\x00\x10\x00\x00\x11\xAF\x01\x00\x40\x01\xC8\x00"s, 6, 223},
    {"fli, Animator FLC header", "a.fli", "\x00\x10\x00\x00\x12\xAF\x01\x00\x40\x01\xC8\x00"s, 6, 223},
    {"fli, the magic with no picture size", "a.fli", "\x00\x3C\x00\x00\x11\xAF\x01\x00\x00\x00\xC8\x00"s, 3, 226},
    {"fli, 3 bytes", "a.fli", "\xD4\x6E\x00"s, 255, 255},
    {"iff holding an 8SVX sound", "a.iff",
     "FORM\0\0\x10\0"
     "8SVXVHDR"s,
     8, 1},
    {"iff holding an ILBM picture", "a.IFF",
     "FORM\0\0\x10\0"
     "ILBMBMHD"s,
     2, 41},
    {"iff holding a PBM picture", "a.iff",
     "FORM\0\0\x10\0"
     "PBM BMHD"s,
     2, 41},
    {"iff, 11 bytes", "a.iff",
     "FORM\0\0\x10\0"
     "8SV"s,
     2, 41},
    {"pic, 5 bytes beginning PIC", "a.pic", "PIC12"s, 0, 125},
    {"pic, 3 bytes", "a.pic", "PIC"s, 0, 255},
    {"pic, 9 bytes beginning pic", "a.pic", "pic123456"s, 3, 125},
    {"pic oconv", "a.pic", "oconv -f scene.rad"s, 6, 105},
    {"pic OCONV", "a.PIC", "OCONV    "s, 6, 105},
    {"pic 09", "a.pic", "09\x01\x02\x03\x04\x05\x06\x07"s, 3, 218},
    {"pic 09 in 4 bytes", "a.pic", "09ab"s, 0, 218},
    {"pic other", "a.pic", "\x34\x12\x00\x01\x02\x03\x04\x05\x06"s, 3, 105},
    {"snd MUSICAM at offset 2", "a.snd", "\0\0MUSICAM and more"s, 12, 17},
    {"snd musicam at offset 2", "a.snd", "ABmusicam"s, 12, 17},
    {"snd MUSICAM at offset 0", "a.snd", "MUSICAM and more"s, 8, 17},
    {"snd, 8 bytes", "a.SND", "\0\0MUSICA"s, 0, 17},
    {"xif XEROX DIFF", "a.xif", padded(std::string(8, '\0') + "XEROX DIFF", 80), 1, 230},
    {"xif GIF", "a.XIF", padded("12345678GIF89a", 80), 1, 24},
    {"xif other", "a.xif", padded("12345678PNG", 80), 255, 255},
    {"xif signature at 0", "a.xif", padded("XEROX DIFF", 80), 255, 255},
    {"xif, 79 bytes", "a.xif", padded("12345678XEROX DIFF", 79), 0, 0},
    {"avi content is never read", "a.avi", "RIFF....AVI "s, 1, 92},
};

TEST_F(Sniff, TableOfSmallFiles) {
    for (const SniffCase& c : kSniffCases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(int(classify_source(path, 0)), c.sourceRoute);
        EXPECT_EQ(int(source_format_code(path)), c.formatCode);
    }
}

TEST_F(Sniff, UnopenableFiles) {
    struct Case {
        const char* name;
        int sourceRoute;
        int formatCode;
    };
    const Case cases[] = {{"m.bin", 255, 255}, {"m.cdr", 255, 255}, {"m.fli", 255, 255},
                          {"m.pic", 255, 255}, {"m.snd", 0, 17},    {"m.xif", 0, 0}};
    for (const Case& c : cases) {
        // A missing file, a folder and a pipe with no writer all count as unopenable;
        // the pipe must not block the sniff.
        const fs::path folder = root / (std::string("dir-") + c.name);
        const fs::path pipe = root / (std::string("fifo-") + c.name);
        fs::create_directory(folder);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        for (const std::string& path : {missing(c.name), folder.string(), pipe.string()}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(int(classify_source(path, 0)), c.sourceRoute);
            EXPECT_EQ(int(source_format_code(path)), c.formatCode);
        }
    }
}

// While it lives, this thread reads and searches as the permission bits say: root's
// capabilities to pass over them are out of its effective set (the permitted set keeps
// them, so they come back). Without them a process is already bound by the bits.
class PermissionBitsBind {
public:
    PermissionBitsBind() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionBitsBind() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsBind(const PermissionBitsBind&) = delete;
    PermissionBitsBind& operator=(const PermissionBitsBind&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

TEST_F(Sniff, UnreadableFile) {
    // The suite runs as root, who reads any file: the sniff must meet a refusal all the same.
    const std::string path = write("locked.cdr", "RIFFxxxx");
    fs::permissions(path, fs::perms::none);
    PermissionBitsBind bound;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    ASSERT_LT(fd, 0) << "the file without read permission opened all the same";
    ASSERT_EQ(errno, EACCES);
    EXPECT_EQ(classify_source(path, 0), SourceRoute::None);
    EXPECT_EQ(source_format_code(path), kUnlisted);
}

size_t open_descriptors() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(Sniff, EverySniffClosesItsFile) {
    std::vector<std::string> paths;
    for (const SniffCase& c : kSniffCases) paths.push_back(write(std::string("fd-") + c.name, c.bytes));
    const size_t before = open_descriptors();
    for (int round = 0; round < 50; ++round)
        for (const std::string& path : paths) {
            classify_source(path, 0);
            source_format_code(path);
        }
    EXPECT_EQ(open_descriptors(), before);
}

// ---- compatibility ----

TEST(Convertible, Rules) {
    struct Case {
        int source;
        int target;
        bool convertible;
    };
    const Case cases[] = {
        {11, 11, true},   {11, 1, false},    {11, 255, false}, {11, 8, false}, {255, 1, false},
        {255, 11, false}, {255, 255, false}, {1, 255, true},   {1, 11, true},  {0, 1, true},
        {7, 1, true},     {8, 13, true},     {12, 8, true},    {254, 3, true}, {9, 7, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_convertible(SourceRoute(c.source), TargetRoute(c.target)), c.convertible)
            << c.source << " -> " << c.target;
}

TEST(Convertible, TextSourceToBitmapTargetIsRefused) {
    const SourceRoute source = classify_source("/d/notes.txt", 0);
    EXPECT_FALSE(is_convertible(source, classify_target("/d/notes.bmp", FormatCode(1), FormatCode(4))));
    EXPECT_TRUE(is_convertible(source, classify_target("/d/notes.txt", FormatCode(1), FormatCode(191))));
    EXPECT_TRUE(
        is_convertible(classify_source("/d/a.png", 0), classify_target("/d/a.unknown", FormatCode(62), FormatCode(4))));
    EXPECT_FALSE(
        is_convertible(classify_source("/d/a.xim", 0), classify_target("/d/a.bmp", FormatCode(255), FormatCode(4))));
}

}  // namespace
