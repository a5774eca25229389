// Target naming rules, the path helpers and the listing of files a route wrote.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/format_numbers.h"
#include "convert/batch/naming.h"
#include "companions/common/paths.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace tram;

namespace {

enum class Rule { Image, Sound, Text };

struct NamingCase {
    const char* label;
    Rule rule;
    int row;
    const char* path;
    const char* folder;
    bool epsVariant;
    int codeBefore;
    const char* name;  // "" = no name
    int codeAfter;
};

const NamingCase kNamingCases[] = {
    {"WAV source, MP3 row", Rule::Sound, 7, "/in/song.WAV", "/out", false, 0, "/out/song.mp3", 11},
    {"other source, same row is RAW", Rule::Sound, 7, "/in/song.aif", "/out", false, 0, "/out/song.raw", 12},
    {".wave counts as WAV", Rule::Sound, 7, "/in/song.wave", "/out", false, 0, "/out/song.mp3", 11},
    {"last WAV-source row", Rule::Sound, 22, "/in/s.wav", "/out", false, 0, "/out/s.wve", 27},
    {"row past the other list", Rule::Sound, 26, "/in/s.au", "/out", false, 5, "", 5},
    {"first compressed row, other source", Rule::Sound, 22, "/in/s.au", "/out", false, 5, "/out/s.flac", 28},
    {"last compressed row, WAV source", Rule::Sound, 26, "/in/s.wav", "/out", false, 5, "/out/s.m4a", 31},
    {"a FLAC source has the MP3 row", Rule::Sound, 7, "/in/s.flac", "/out", false, 0, "/out/s.mp3", 11},
    {"no sound selection", Rule::Sound, -1, "/in/s.au", "/out", false, 5, "", 5},
    {"root folder", Rule::Image, 4, "/in/a.gif", "/", false, 0, "/a.bmp", 4},
    {"separator runs", Rule::Image, 15, "/in///pic.tar.bmp", "/out///x//", false, 0, "/out/x/pic.tar.gif", 24},
    {"no extension", Rule::Image, 24, "/in/photo", "/out", false, 0, "/out/photo.jpg", 43},
    {"first row", Rule::Image, 0, "a.png", "/o", false, 0, "/o/a.atk", 97},
    {"last row", Rule::Image, 87, "a.png", "/o", false, 0, "/o/a.zx", 116},
    {"EPS row sets its code", Rule::Image, 9, "a.png", "/o", false, 178, "/o/a.eps", 17},
    {"EPS variant stays", Rule::Image, 9, "a.png", "/o", true, 178, "/o/a.eps", 178},
    {"EPSON variant stays", Rule::Image, 10, "a.png", "/o", true, 64, "/o/a.epson", 64},
    {"EPS flag only for rows 9 and 10", Rule::Image, 53, "a.png", "/o", true, 178, "/o/a.ps", 64},
    {"PDF row", Rule::Image, 42, "a.png", "/o", false, 50, "/o/a.pdf", 56},
    {"EPDF stays", Rule::Image, 42, "a.png", "/o", false, 165, "/o/a.pdf", 165},
    {"SYS row", Rule::Image, 70, "a.png", "/o", false, 79, "/o/logo.sys", 156},
    {"SYS logo 76 stays", Rule::Image, 70, "a.png", "/o", false, 76, "/o/logo.sys", 76},
    {"SYS logo 77 stays", Rule::Image, 70, "a.png", "/o", false, 77, "/o/logow.sys", 77},
    {"SYS logo 78 stays", Rule::Image, 70, "a.png", "/o", false, 78, "/o/logos.sys", 78},
    {"165 only kept by the PDF row", Rule::Image, 70, "a.png", "/o", false, 165, "/o/logo.sys", 156},
    {"two FAX variants", Rule::Image, 12, "a.png", "/o", false, 0, "/o/a.fax", 194},
    {"two FAX variants, second", Rule::Image, 13, "a.png", "/o", false, 0, "/o/a.fax", 21},
    {"row past the image list", Rule::Image, int(target_list_items(TargetKind::Image).size()), "a.png", "/o", false, 33,
     "", 33},
    {"no image selection", Rule::Image, -1, "a.png", "/o", false, 33, "", 33},
};

class Naming : public ::testing::TestWithParam<NamingCase> {};

}  // namespace

TEST_P(Naming, NameAndCode) {
    const NamingCase& c = GetParam();
    BatchState state;
    state.targetList.index = c.row;
    state.epsVariant = c.epsVariant;
    state.targetCode = static_cast<FormatCode>(c.codeBefore);
    const std::string name =
        c.rule == Rule::Image ? image_target_name(state, c.path, c.folder) : sound_target_name(state, c.path, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(state.targetCode, c.codeAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, Naming, ::testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Naming, SoundRowsCountInTheListShown) {
    struct Case {
        TargetKind kind;
        const char* path;
        int row;
        const char* name;
        int code;
    };
    const Case cases[] = {
        {TargetKind::Sound, "/in/song.wav", 20, "/o/song.wav", 26},  // "All sound files"
        {TargetKind::Sound, "/in/song.wav", 7, "/o/song.raw", 12},
        {TargetKind::SoundWithMp3, "/in/song.wav", 7, "/o/song.mp3", 11},
        {TargetKind::SoundWithMp3, "/in/song.wav", 21, "/o/song.wav", 26},
    };
    for (const Case& c : cases) {
        BatchState state;
        state.targetList.kind = c.kind;
        state.targetList.index = c.row;
        EXPECT_EQ(sound_target_name(state, c.path, "/o"), c.name) << c.row;
        EXPECT_EQ(state.targetCode, c.code) << c.row;
    }
}

TEST(Naming, TextRowsSetTheTextCodeAndKeepTheMarker) {
    for (int row : {0, 1, 2, 3, -1}) {
        BatchState state;
        state.targetCode = target_code(FormatId::TextMac);
        state.targetList.index = row;
        int code = 9;
        EXPECT_EQ(text_target_name(state, "/in/readme.doc", "/out/", &code), "/out/readme.txt");
        EXPECT_EQ(code, row >= 0 && row <= 2 ? row + 1 : 9) << row;
        EXPECT_EQ(state.targetCode, target_code(FormatId::TextMac));
    }
}

TEST(Paths, SplitJoinCollapse) {
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* ext;
    };
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "c", ".txt"},
        {"/c.tar.gz", "/", "c.tar", ".gz"},
        {"name", "", "name", ""},
        {"a///b.", "a", "b", "."},
        {"/dir.d/file", "/dir.d", "file", ""},
        {"/in/.txt", "/in", "", ".txt"},            // the name is all extension
        {"/a.b/c.tar.GZ", "/a.b", "c.tar", ".GZ"},  // case kept
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const paths::PathParts p = paths::split(c.path);
        EXPECT_EQ(p.folder, c.folder) << c.path;
        EXPECT_EQ(p.base, c.base) << c.path;
        EXPECT_EQ(p.extension, c.ext) << c.path;
    }
    EXPECT_EQ(paths::collapse_separators("a///b//c/"), "a/b/c/");
    EXPECT_EQ(paths::join("/", "a.bmp"), "/a.bmp");
    EXPECT_EQ(paths::join("/out/", "/a.bmp"), "/out/a.bmp");
    EXPECT_EQ(paths::join("", "a.bmp"), "a.bmp");
    // The forms the companions ask for.
    EXPECT_EQ(paths::file_name("/a/b.c/D.BMP"), "D.BMP");
    EXPECT_EQ(paths::lower_extension("/a/b.c/D.BMP"), ".bmp");
    EXPECT_EQ(paths::lower_suffix("/a/b.c/D.BMP"), "bmp");
    EXPECT_EQ(paths::lower_suffix("/a/b.c/d"), "");
    EXPECT_EQ(paths::without_extension("/a/b.c/d.kps"), "/a/b.c/d");
    EXPECT_EQ(paths::without_extension("d"), "d");
    EXPECT_EQ(paths::folder_or_current("d.mpg"), ".");
    EXPECT_EQ(paths::folder_or_current("/d.mpg"), "/");
}

// The folder a tree's file keeps below the target folder: never one that climbs out of it.
TEST(Paths, RelativeFolderStaysInsideTheTree) {
    struct Case {
        const char* tree;
        const char* folder;
        const char* below;
    } cases[] = {
        {"/src", "/src/a/b", "a/b"},  {"/src/", "/src//a/", "a"}, {"/src", "/src", ""},
        {"/src", "/src/a/../b", "b"}, {"/src", "/other/a", ""},   {"/src/a", "/src/a/../../x", ""},
        {"/src", "/srcx/a", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::relative_folder(c.tree, c.folder), c.below) << c.folder;
}

TEST(Naming, FreeTargetNameCountsFromTwo) {
    std::set<std::string> taken = {"/o/x.jpg", "/o/x (2).jpg"};
    auto is_taken = [&](const std::string& n) { return taken.count(n) != 0; };
    EXPECT_EQ(free_target_name("/o/y.jpg", is_taken), "/o/y.jpg");
    EXPECT_EQ(free_target_name("/o/x.jpg", is_taken), "/o/x (3).jpg");
    taken.insert("/o/noext");
    EXPECT_EQ(free_target_name("/o/noext", is_taken), "/o/noext (2)");
}

TEST(FindPattern, OnlyWithinTheCountedBytes) {
    const std::string buffer = "xx PC Research, Inc page";
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    EXPECT_EQ(find_pattern(bytes, "Inc", static_cast<int>(buffer.size())), 16);
    EXPECT_EQ(find_pattern(bytes, "Inc", 18), -1) << "occurs only across the end of the count";
    EXPECT_EQ(find_pattern(bytes, "Inc", 19), 16);
    EXPECT_EQ(find_pattern(bytes, "Inc", 0), -1);
    EXPECT_EQ(find_pattern(bytes, "Inc", -3), -1);
    const uint8_t withZero[] = {'a', 0, 'I', 'n', 'c'};
    EXPECT_EQ(find_pattern(withZero, "Inc", 5), 2) << "the buffer is bytes, not a C string";
}

TEST(ListWrittenFiles, ReturnsOnlyWhatTheRouteWrote) {
    const fs::path dir = test::fresh_folder("listing");
    fs::create_directories(dir / "doc-dir.bmp");
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("doc-old.bmp", "older page, same pattern");
    write("doc-kept.bmp", "rewritten by the route");
    write("other.bmp", "another base name");

    const FolderSnapshot before = FolderSnapshot::take(dir.string() + "//", "doc", "*.bmp");
    // What the route writes: new pages (one with an upper-case extension), a page over an
    // old file, a hidden file and files the pattern does not match.
    write("doc-1.bmp", "p1");
    write("doc-2.BMP", "p2");
    {
        std::ofstream f(dir / "doc-kept.bmp", std::ios::app);
        f << " and longer";
    }
    write(".doc-hidden.bmp", "h");
    write("doc-3.jpg", "j");
    write("other2.bmp", "o");

    std::vector<std::string> collector = {"/already/there"};
    list_written_files(collector, before);
    const std::string d = dir.string();
    const std::vector<std::string> expected = {"/already/there", d + "/doc-1.bmp", d + "/doc-2.BMP",
                                               d + "/doc-kept.bmp"};
    EXPECT_EQ(collector, expected);

    std::vector<std::string> nothing;
    list_written_files(nothing, FolderSnapshot::take(d, "doc", "*.bmp"));
    EXPECT_TRUE(nothing.empty()) << "a fresh snapshot sees nothing new";
}

TEST(ListWrittenFiles, BaseNameIsNotAPattern) {
    const fs::path dir = test::fresh_folder("listing_glob");
    const FolderSnapshot before = FolderSnapshot::take(dir.string(), "a[1]*", "*.jpg");
    std::ofstream(dir / "a1x.jpg") << "not ours";
    std::ofstream(dir / "a[1]*-0001.jpg") << "ours";
    std::vector<std::string> collector;
    list_written_files(collector, before);
    EXPECT_EQ(collector, std::vector<std::string>{(dir / "a[1]*-0001.jpg").string()});
}
