// The selection operations over a recording sink and real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unordered_set>

#include "mainwindow/selection.h"
#include "platform/prompter.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

class RecordingSink : public SelectionSink {
public:
    std::vector<std::string> lines;
    std::vector<int> shownCounts;

    void add_line(const std::string& p) override { lines.push_back(p); }
    void remove_lines(const std::unordered_set<std::string>& gone) override {
        std::erase_if(lines, [&](const std::string& p) { return gone.count(p) != 0; });
    }
    void clear_lines() override { lines.clear(); }
    void show_count(int c) override { shownCounts.push_back(c); }
    QWidget* owner() override { return nullptr; }
};

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("selection-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string file(const std::string& relative, std::size_t size = 16) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << std::string(size, 'x');
        return p.string();
    }
    std::string root() const { return root_.string(); }
    // The window's tree walk: a walk on its own thread, its files taken when it has ended.
    void walk(const std::string& folder, WalkKind kind, const std::string& pattern = {}) {
        TreeWalk tree(folder, kind, pattern);
        while (!tree.done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        selection_.add_found(tree.take(), tree.folder());
    }
    std::vector<std::string> sorted(std::vector<std::string> v) const {
        std::sort(v.begin(), v.end());
        return v;
    }

    fs::path root_;
    SelectionList list_;
    RecordingSink sink_;
    ScriptedPrompter prompts_;
    ScopedPrompter scoped_{prompts_};
    Selection selection_{list_, sink_};
};

TEST_F(SelectionTest, DuplicateIsReportedOnceAndSkipped) {
    EXPECT_EQ(selection_.add("/data/a.bmp"), Selection::AddResult::Added);
    EXPECT_EQ(selection_.add("/data/b.bmp"), Selection::AddResult::Added);
    EXPECT_TRUE(selection_.is_duplicate("/data/b.bmp"));
    EXPECT_EQ(selection_.add("/data/a.bmp"), Selection::AddResult::Duplicate);
    EXPECT_EQ(list_.paths, (std::vector<std::string>{"/data/a.bmp", "/data/b.bmp"}));
    EXPECT_EQ(sink_.lines.size(), 2u);
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].text, "The file\n/data/a.bmp\nis already selected");
    // The index follows the list when the batch empties it behind the selection's back.
    list_.paths.clear();
    EXPECT_EQ(selection_.add("/data/a.bmp"), Selection::AddResult::Added);
    EXPECT_EQ(prompts_.messages[1].icon, PromptIcon::Information);
    // Another case is another file on this file system.
    EXPECT_EQ(selection_.add("/data/A.bmp"), Selection::AddResult::Added);
    // A removed file may be selected again.
    selection_.remove({"/data/A.bmp"});
    EXPECT_EQ(selection_.add("/data/A.bmp"), Selection::AddResult::Added);
}

TEST_F(SelectionTest, SelectAllTwiceAddsNothingTheSecondTime) {
    const std::vector<std::string> listed = {"a.bmp", "b.bmp", "c.bmp", "noext"};
    selection_.add_listed(root() + "/", listed);
    EXPECT_EQ(list_.count(), 3);
    // A folder given with a trailing separator never doubles it.
    EXPECT_EQ(list_.paths[0], root() + "/a.bmp");
    EXPECT_TRUE(prompts_.messages.empty());
    selection_.add_listed(root(), listed);
    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(prompts_.messages.size(), 3u);
    EXPECT_EQ(prompts_.count("The file\n" + root() + "/b.bmp\nis already selected"), 1);
}

TEST_F(SelectionTest, FieldWithQuotedNamesAddsEachExistingFile) {
    file("one.bmp");
    file("two words.bmp");
    file("three.bmp");
    fs::create_directory(root_ / "folder.bmp");
    selection_.add_from_field(root(), "\"one.bmp\" \"two words.bmp\" \"missing.bmp\" \"three.bmp\" \"folder.bmp\"");
    EXPECT_EQ(list_.paths,
              (std::vector<std::string>{root() + "/one.bmp", root() + "/two words.bmp", root() + "/three.bmp"}));
    // A typed name that is no existing file is refused with a message.
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[0].text, "The file\n" + root() + "/missing.bmp\nwas not found.");
    EXPECT_EQ(prompts_.messages[1].text, "The file\n" + root() + "/folder.bmp\nwas not found.");
    selection_.add_from_field(root() + "/", "one.bmp");
    EXPECT_EQ(list_.count(), 3);  // already selected
}

TEST_F(SelectionTest, OneTypeWalkMatchesThreeLettersAndSkipsEmptyFiles) {
    const auto jpg = file("a.jpg");
    file("b.jpeg");
    const auto upper = file("deep/er/C.JPG");
    file("empty.jpg", 0);
    file("other.bmp");
    file(".hidden/h.jpg");
    file(".dot.jpg");
    walk(root(), WalkKind::OnePattern, Selection::pattern_for_type("JPG - JPEG + EXIF"));
    EXPECT_EQ(sorted(list_.paths), sorted({jpg, upper}));
    EXPECT_EQ(list_.treeRoots.at(upper), root());  // for the folders a batch keeps
}

TEST_F(SelectionTest, AllImageTypesTakeJpegButNotJp) {
    const auto jpg = file("a.jpg");
    const auto jpeg = file("sub/b.jpeg");
    const auto tif = file("c.TIF");
    file("d.jp");
    file("e.wav");
    file("z.png", 0);
    walk(root(), WalkKind::AllImages);
    EXPECT_EQ(sorted(list_.paths), sorted({jpg, jpeg, tif}));
}

TEST_F(SelectionTest, AllSoundTypesTakeThePrefixOfAPattern) {
    const auto sn = file("a.sn");
    const auto wav = file("b.WAV");
    file("c.txt");
    file("d.", 10);  // a dot alone is no extension
    file("e.wav", 0);
    walk(root(), WalkKind::AllSounds);
    EXPECT_EQ(sorted(list_.paths), sorted({sn, wav}));
}

TEST_F(SelectionTest, PatternOfATypeText) {
    EXPECT_EQ(Selection::pattern_for_type("BMP - Windows Bitmap"), "*.BMP");
    EXPECT_EQ(Selection::pattern_for_type("8SVX - Interchange File Format (audio IFF)"), "*.8SV");
    EXPECT_EQ(Selection::pattern_for_type("PS - Encapsulated Postscript"), "*.PS");
    EXPECT_EQ(Selection::walk_kind_for_type("All image files"), WalkKind::AllImages);
    EXPECT_EQ(Selection::walk_kind_for_type("all sound files"), WalkKind::AllSounds);
    EXPECT_EQ(Selection::walk_kind_for_type("AU - SUN/NeXT/DEC audio file"), WalkKind::OnePattern);
    // The three letters take the longer extension too, as "*.8SV" takes ".8svx".
    EXPECT_TRUE(Selection::matches(WalkKind::OnePattern, ".8svx", "*.8SV"));
    EXPECT_TRUE(Selection::matches(WalkKind::OnePattern, ".ps", "*.PS"));
    EXPECT_FALSE(Selection::matches(WalkKind::OnePattern, ".jpeg", "*.JPG"));
}

TEST_F(SelectionTest, ASecondWalkMeetsTheFirstsFilesAsDuplicates) {
    for (int i = 0; i < 4; ++i) file("d" + std::to_string(i) + "/f" + std::to_string(i) + ".bmp");
    const auto top = file("top.bmp");
    walk(root(), WalkKind::OnePattern, "*.BMP");
    EXPECT_EQ(list_.count(), 5);
    EXPECT_EQ(list_.treeRoots.at(top), root());
    walk(root(), WalkKind::OnePattern, "*.BMP");
    EXPECT_EQ(list_.count(), 5);
    EXPECT_EQ(prompts_.messages.size(), 5u);
}

TEST_F(SelectionTest, WalkFromAFolderWithATrailingSeparator) {
    const auto a = file("sub/a.gif");
    walk(root() + "/", WalkKind::OnePattern, "*.GIF");
    EXPECT_EQ(list_.paths, std::vector<std::string>{a});
}

TEST_F(SelectionTest, FullSelectionRefusesFurtherFiles) {
    for (int i = 0; i < kMaxSelected - 1; ++i) list_.paths.push_back("/x" + std::to_string(i));
    file("a.bmp");
    file("b.bmp");
    file("c.bmp");
    walk(root(), WalkKind::OnePattern, "*.BMP");
    EXPECT_EQ(list_.count(), kMaxSelected);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_NE(prompts_.messages[0].text.find(std::to_string(kMaxSelected)), std::string::npos);
    EXPECT_EQ(selection_.add("/y.bmp"), Selection::AddResult::Full);
}

TEST_F(SelectionTest, RemovingTwoOfSixKeepsTheOrderOfTheOthers) {
    for (const char* p : {"/f", "/b", "/e", "/a", "/d", "/c"}) selection_.add(p);
    selection_.remove({"/a", "/e"});
    EXPECT_EQ(list_.paths, (std::vector<std::string>{"/f", "/b", "/d", "/c"}));
    EXPECT_EQ(sink_.lines.size(), 4u);
    selection_.clear();
    EXPECT_EQ(list_.count(), 0);
    EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(SelectionTest, SymbolicLinkToAFolderIsNotFollowed) {
    const auto a = file("real/a.bmp");
    fs::create_directory_symlink(root_, root_ / "real" / "loop");
    walk(root(), WalkKind::OnePattern, "*.BMP");
    EXPECT_EQ(list_.paths, std::vector<std::string>{a});
}

}  // namespace
}  // namespace tram
