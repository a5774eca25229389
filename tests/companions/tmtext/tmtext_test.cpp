// Tmtext: every kind of line ending to each of the three systems, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/written.h"
#include "tmtext/tmtext.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using soundtest::fresh_folder;
using soundtest::read_file;
using soundtest::write_file;
using tmtext::LineEnding;
using tram::test::written;

namespace {

struct Source {
    const char* name;
    std::string bytes;
};

// The same three lines (the last without an ending) and an empty line, in each style.
const Source kSources[] = {
    {"mac", "one\rtwo\r\rlast"},
    {"unix", "one\ntwo\n\nlast"},
    {"dos", "one\r\ntwo\r\n\r\nlast"},
    {"mixed", "one\rtwo\r\n\nlast"},
};

const char* const kExpected[] = {nullptr, "one\rtwo\r\rlast", "one\r\ntwo\r\n\r\nlast", "one\ntwo\n\nlast"};

TEST(TextConvert, EveryEndingToEverySystem) {
    fs::path dir = fresh_folder("tmtext");
    fs::create_directories(dir / "out");
    for (const Source& s : kSources) {
        fs::path source = dir / (std::string(s.name) + ".txt");
        write_file(source, s.bytes);
        for (int code = 1; code <= 3; ++code) {
            SCOPED_TRACE(std::string(s.name) + " to code " + std::to_string(code));
            ASSERT_TRUE(written(tmtext::convert_line_endings(source.c_str(), (dir / "out").c_str(), LineEnding(code))));
            EXPECT_EQ(read_file(dir / "out" / (std::string(s.name) + ".txt")), kExpected[code]);
        }
    }
}

TEST(TextConvert, MixedEndingsInOneFile) {
    fs::path dir = fresh_folder("tmtext-mixed");
    write_file(dir / "m.log", "a\rb\nc\r\nd\n\re\r");
    ASSERT_TRUE(written(tmtext::convert_line_endings((dir / "m.log").c_str(), dir.c_str(), LineEnding::CrLf)));
    // LF CR is two endings: one LF, then one CR.
    EXPECT_EQ(read_file(dir / "m.txt"), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
}

TEST(TextConvert, ACrAtTheEndOfAReadBlockBeforeAnLf) {
    fs::path dir = fresh_folder("tmtext-block");
    std::string big(65535, 'x');
    write_file(dir / "big.txt", big + "\r\nend");
    fs::create_directories(dir / "out");
    ASSERT_TRUE(
        written(tmtext::convert_line_endings((dir / "big.txt").c_str(), (dir / "out").c_str(), LineEnding::Lf)));
    EXPECT_EQ(read_file(dir / "out/big.txt"), big + "\nend");
}

TEST(TextConvert, ASourceInTheTargetFolderIsReplacedSafely) {
    fs::path dir = fresh_folder("tmtext-self");
    write_file(dir / "notes.txt", "a\r\nb\r\n");
    ASSERT_TRUE(written(tmtext::convert_line_endings((dir / "notes.txt").c_str(), dir.c_str(), LineEnding::Lf)));
    EXPECT_EQ(read_file(dir / "notes.txt"), "a\nb\n");
    // Nothing but the converted file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(TextConvert, FailuresWriteNothing) {
    fs::path dir = fresh_folder("tmtext-fail");
    write_file(dir / "keep.txt", "old");
    fs::create_directories(dir / "src");
    write_file(dir / "src/keep.txt", "new\n");
    EXPECT_FALSE(tmtext::convert_line_endings((dir / "src/keep.txt").c_str(), dir.c_str(), LineEnding(4)).ok);
    EXPECT_FALSE(tmtext::convert_line_endings((dir / "missing.txt").c_str(), dir.c_str(), LineEnding::Cr).ok);
    EXPECT_FALSE(
        tmtext::convert_line_endings((dir / "src/keep.txt").c_str(), (dir / "no/such/folder").c_str(), LineEnding::Cr)
            .ok);
    EXPECT_EQ(read_file(dir / "keep.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(TextConvert, TheTargetNameKeepsOnlyTheBaseName) {
    EXPECT_EQ(tmtext::target_path("/a/b/read.me.doc", "/out"), "/out/read.me.txt");
    EXPECT_EQ(tmtext::target_path("/a/b/README", "/out/"), "/out/README.txt");
    EXPECT_EQ(tmtext::target_path("/a/b/.txt", "/out"), "/out/.txt");
}

}  // namespace
