// The installation actions from a medium made with mscompress, and the uninstaller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

#include "installer/copy_list.h"
#include "installer/desktop_entry.h"
#include "installer/install_actions.h"
#include "installer/lz_file.h"
#include "installer/manifest.h"
#include "installer/medium.h"
#include "installer/page_archive.h"
#include "installer/progman.h"
#include "installer/texts.h"
#include "installer/uninstall.h"
#include "medium_fixture.h"
#include "platform/prompter.h"
#include "platform/registry_memory.h"
#include "scripted_ui.h"
#include "settings/settings_store.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::install;
using tram::test::fresh_folder;
using tram::test::make_medium;
using tram::test::read_file;
using tram::test::ScriptedUi;

namespace {

InstallChoices all_on(const std::string& folder) {
    InstallChoices c;
    c.folder = folder;
    c.group = c.startMenu = c.desktop = true;
    c.startMenuFolder = applications_folder();
    fs::create_directories(c.startMenuFolder);
    return c;
}

std::vector<std::string> files_under(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

class InstallActions : public ::testing::Test {
protected:
    void SetUp() override {
        tram::test::reset_user_folders();
        medium = make_medium(fresh_folder("medium"));
        folder = fresh_folder("target") + "/Tramorine";
        fs::create_directories(folder);
    }
    tram::test::Medium medium;
    std::string folder;
    MemoryRegistry registry;
    ScriptedUi ui;
};

TEST_F(InstallActions, InstallsEveryFileByteIdenticalAfterBothFloppyQuestions) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    EXPECT_EQ(ui.floppies, (std::vector<std::string>{text::kSecondFloppy, text::kThirdFloppy}));
    EXPECT_TRUE(ui.told.empty());
    for (const auto& [path, bytes] : medium.installed) EXPECT_EQ(read_file(folder + "/" + path), bytes) << path;
    // Status lines of CopyOne, source and target as the copy page shows them.
    EXPECT_EQ(ui.froms.front(), "Copy from: " + medium.folder + "/Tmgraphb.dl_");
    EXPECT_EQ(ui.tos.front(), "To: " + folder + "/libTmgraphb.so");
    // Programs and libraries keep their execute bits; data files do not get them.
    EXPECT_EQ(fs::status(folder + "/Tramorine").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::status(folder + "/whatsnew.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
    // No temporary name is left behind.
    for (const std::string& f : files_under(folder)) EXPECT_EQ(f.find(".tm-install-"), std::string::npos) << f;
}

TEST_F(InstallActions, WritesTheFirstValuesSoTheConverterLoadsWithGifOptionsAtZero) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    long rc = 0;
    auto gif = registry.open("Software\\Tramorine\\GIF", RegAccess::Read, &rc);
    ASSERT_TRUE(gif);
    uint32_t size = 0;
    EXPECT_EQ(gif->query("nbcolors", nullptr, nullptr, &size), kRegNotFound);
    gif.reset();
    const auto installPath = reg_read(registry, "Software\\Tramorine", "installPath");
    ASSERT_TRUE(installPath);
    EXPECT_EQ(std::string(installPath->data.begin(), installPath->data.end()), folder);
    const auto pdf = reg_read(registry, "Software\\Tramorine", "pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(std::string(pdf->data.begin(), pdf->data.end()), folder + "/fonts");
    // The subkeys are made in the order the store saves them, each closed before
    // the next (the hive file lists keys by name whatever the order).
    std::vector<std::string> created;
    for (const std::string& line : registry.journal())
        if (line.starts_with("create ")) created.push_back(line.substr(7));
    const std::vector<std::string> expected = {
        "Software\\Tramorine",         "Software\\Tramorine\\BMP",  "Software\\Tramorine\\GIF",
        "Software\\Tramorine\\HPGL",   "Software\\Tramorine\\ICO",  "Software\\Tramorine\\IFF",
        "Software\\Tramorine\\JPEG",   "Software\\Tramorine\\LBM",  "Software\\Tramorine\\MIFF",
        "Software\\Tramorine\\MP3",    "Software\\Tramorine\\MPEG", "Software\\Tramorine\\MPEG_AVI",
        "Software\\Tramorine\\PDF",    "Software\\Tramorine\\PNG",  "Software\\Tramorine\\TARGA",
        "Software\\Tramorine\\TIFF",   "Software\\Tramorine\\WAV",  "Software\\Tramorine\\WEBP",
        "Software\\Tramorine\\HEIC",   "Software\\Tramorine\\AVIF", "Software\\Tramorine\\JXL",
        "Software\\Tramorine\\RAW",    "Software\\Tramorine\\FLAC", "Software\\Tramorine\\OPUS",
        "Software\\Tramorine\\VORBIS", "Software\\Tramorine\\AAC"};
    EXPECT_EQ(created, expected);
    Settings settings;
    ASSERT_EQ(settings_store(settings, kSettingsLoad, registry), 0);
    EXPECT_EQ(settings.gif.nbcolors, 0u);
    EXPECT_EQ(settings.gif.type, 0u);
    EXPECT_EQ(settings.gif.transparency, 0u);
}

TEST_F(InstallActions, MakesTheMenuFolderAndShortcutsPointingAtTheInstalledConverter) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    const std::string items = ProgmanInterpreter::items_folder("Tramorine");
    EXPECT_EQ(files_under(items),
              (std::vector<std::string>{"help.desktop", "read-me.desktop", "tramorine.desktop", "uninstall.desktop"}));
    const std::string menu = read_file(ProgmanInterpreter::menu_file("Tramorine"));
    EXPECT_NE(menu.find("<Name>Tramorine</Name>"), std::string::npos);
    EXPECT_NE(menu.find("<Filename>tramorine-tramorine-read-me.desktop</Filename>"), std::string::npos);
    EXPECT_TRUE(fs::exists(ProgmanInterpreter::directory_file("Tramorine")));
    const std::string readMe = read_file(items + "/read-me.desktop");
    EXPECT_NE(readMe.find("Exec=\"xdg-open\" \"" + folder + "/whatsnew.txt\""), std::string::npos) << readMe;
    for (const std::string& link :
         {applications_folder() + "/Tramorine.desktop", desktop_folder() + "/Tramorine.desktop"}) {
        const std::string entry = read_file(link);
        EXPECT_NE(entry.find("Exec=\"" + folder + "/Tramorine\""), std::string::npos) << link << "\n" << entry;
        EXPECT_NE(entry.find("Icon=" + folder + "/Tramorine.svg"), std::string::npos) << entry;
    }
}

TEST_F(InstallActions, MissingFileOffersIgnorerAndGoesOnWithTheNextFile) {
    medium = make_medium(fresh_folder("medium-gap"), "Tmtext.dl_");
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "Install cannot copy " + medium.folder + "/Tmtext.dl_...\n\nFile not found.");
    const auto at = std::find(ui.froms.begin(), ui.froms.end(), "Copy from: " + medium.folder + "/Tmtext.dl_");
    ASSERT_NE(at, ui.froms.end());
    EXPECT_EQ(*(at + 1), "Copy from: " + medium.folder + "/Tmdib.dl_");
    EXPECT_FALSE(fs::exists(folder + "/libTmtext.so"));
    EXPECT_EQ(read_file(folder + "/libTmdib.so"), medium.installed.at("libTmdib.so"));
}

TEST_F(InstallActions, QuitterFailsTheInstallationAndTheManifestKeepsWhatWasCopied) {
    medium = make_medium(fresh_folder("medium-gap"), "Tmtext.dl_");
    ui.ignore = {false};
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Failed);
    EXPECT_TRUE(ui.floppies.empty());
    EXPECT_FALSE(fs::exists(folder + "/libTmdib.so"));
    long rc = 0;
    EXPECT_FALSE(registry.open("Software\\Tramorine", RegAccess::Read, &rc));
    Manifest manifest;
    ASSERT_TRUE(Manifest::load(folder + "/" + kManifestName, &manifest, nullptr));
    EXPECT_NE(std::find(manifest.files.begin(), manifest.files.end(), "Tramorine"), manifest.files.end());
}

TEST_F(InstallActions, CancelAtTheSecondFloppyEndsBeforeGroupTwo) {
    ui.floppyOk = {false};
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Ended);
    EXPECT_TRUE(fs::exists(folder + "/Tramorine"));
    EXPECT_FALSE(fs::exists(folder + "/libTmgraph.so"));
}

TEST_F(InstallActions, SecondRunFindsTheFontFolderAndOverwritesEveryFile) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    for (const auto& [path, bytes] : medium.installed) tram::test::write_file(folder + "/" + path, "stale");
    ScriptedUi again;
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), again, registry), InstallResult::Completed);
    EXPECT_TRUE(again.told.empty());
    EXPECT_TRUE(again.errors.empty());
    for (const auto& [path, bytes] : medium.installed) EXPECT_EQ(read_file(folder + "/" + path), bytes) << path;
    Manifest manifest;
    ASSERT_TRUE(Manifest::load(folder + "/" + kManifestName, &manifest, nullptr));
    EXPECT_EQ(std::count(manifest.files.begin(), manifest.files.end(), "Tramorine"), 1);
}

// An installation over an earlier one keeps what the user set, and replaces (and names)
// only a value out of its range; the installation's own folder follows the new one.
TEST_F(InstallActions, ReinstallationKeepsTheUsersSettings) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    EXPECT_TRUE(ui.noted.empty()) << ui.noted.front();
    Settings first;
    ASSERT_EQ(settings_store(first, kSettingsLoad, registry), 0);
    Settings mine = first;
    mine.jpeg.quality = 30;
    mine.root.formatOut = first.root.formatOut + 4;
    ASSERT_EQ(settings_store(mine, kSettingsSave, registry), 0);
    {
        long rc = 0;
        auto key = registry.open(std::string(kSettingsKey) + "\\ICO", RegAccess::AllAccess, &rc);
        ASSERT_TRUE(key);
        key->setString("nbcolors", "abc");  // ill-typed
        key->close();
    }
    ScriptedUi again;
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), again, registry), InstallResult::Completed);
    Settings after;
    ASSERT_EQ(settings_store(after, kSettingsLoad, registry), 0);
    EXPECT_EQ(after.jpeg.quality, 30u);
    EXPECT_EQ(after.root.formatOut, first.root.formatOut + 4);
    EXPECT_EQ(after.ico.nbcolors, first.ico.nbcolors);
    EXPECT_EQ(after.root.installPath, first.root.installPath);
    ASSERT_EQ(again.noted.size(), 2u);
    EXPECT_NE(again.noted[0].find("kept"), std::string::npos) << again.noted[0];
    EXPECT_NE(again.noted[1].find("ICO/nbcolors (it was not a number)"), std::string::npos) << again.noted[1];
}

TEST_F(InstallActions, GroupFlagClearMakesNoMenuFolder) {
    InstallChoices choices = all_on(folder);
    choices.group = false;
    ASSERT_EQ(run_installation(medium.folder, choices, ui, registry), InstallResult::Completed);
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::items_folder("Tramorine")));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::menu_file("Tramorine")));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::directory_file("Tramorine")));
}

TEST_F(InstallActions, FontFolderThatCannotBeMadeIsToldAndEachFontOffersIgnorer) {
    tram::test::write_file(folder + "/fonts", "a file in the way");
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    EXPECT_EQ(ui.told, (std::vector<std::string>{text::kNoFontFolder}));
    ASSERT_EQ(ui.errors.size(), 33u);  // FONTMAP and the 32 font files
    EXPECT_EQ(ui.errors[0], "The file " + folder +
                                "/fonts/FONTMAP cannot be created.\nPlease check that no other "
                                "version of Tramorine runs and start Install again.");
    EXPECT_EQ(read_file(folder + "/fonts"), "a file in the way");
}

TEST_F(InstallActions, DamagedCompressedFileLeavesTheInstalledFileIntact) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    std::string damaged = read_file(medium.folder + "/Tramorine.ex_");
    damaged.resize(14);  // the signature and a header cut short
    tram::test::write_file(medium.folder + "/Tramorine.ex_", damaged);
    ScriptedUi again;
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), again, registry), InstallResult::Completed);
    ASSERT_EQ(again.errors.size(), 1u);
    EXPECT_EQ(again.errors[0], "The file " + medium.folder + "/Tramorine.ex_ has not been copied.");
    EXPECT_EQ(read_file(folder + "/Tramorine"), medium.installed.at("Tramorine"));
    for (const std::string& f : files_under(folder)) EXPECT_EQ(f.find(".tm-install-"), std::string::npos) << f;
}

TEST(InstallPieces, PlainFileIsCopiedAsItIs) {
    const std::string dir = fresh_folder("plain");
    tram::test::write_file(dir + "/a", "not compressed");
    EXPECT_FALSE(is_szdd(dir + "/a"));
    ASSERT_TRUE(lz_copy(dir + "/a", dir + "/b", 0644).ok());
    EXPECT_EQ(read_file(dir + "/b"), "not compressed");
}

TEST(InstallPieces, ProgmanCommandsParseLikeTheOldShell) {
    std::string name;
    std::vector<std::string> args;
    ASSERT_TRUE(parse_progman_command("[AddItem(\"/a b/help/index.html\",Help, xdg-open, 1)]", &name, &args));
    EXPECT_EQ(name, "AddItem");
    EXPECT_EQ(args, (std::vector<std::string>{"/a b/help/index.html", "Help", "xdg-open", "1"}));
    ASSERT_TRUE(parse_progman_command("[CreateGroup(Tramorine, 1)]", &name, &args));
    EXPECT_EQ(args, (std::vector<std::string>{"Tramorine", "1"}));
    EXPECT_FALSE(parse_progman_command("[AddItem(\"unclosed,x)]", &name, &args));
    EXPECT_FALSE(parse_progman_command("AddItem(x)", &name, &args));
    ProgmanInterpreter progman;
    EXPECT_FALSE(progman.execute("[AddItem(\"/x\",X)]"));  // no group yet
    EXPECT_FALSE(progman.execute("[Frobnicate(x)]"));
}

TEST(InstallPieces, ExecLinesQuoteWhatAFolderNameMayHold) {
    EXPECT_EQ(exec_quote("/home/a b/Tramorine"), "\"/home/a b/Tramorine\"");
    EXPECT_EQ(exec_quote("/x/$HOME/\"q\"/`c`/100%"), "\"/x/\\$HOME/\\\"q\\\"/\\`c\\`/100%%\"");
    DesktopEntry e;
    e.name = "T";
    e.exec = {"/a\\b"};
    // Key values escape the backslash once more.
    EXPECT_NE(format_entry(e).find("Exec=\"/a\\\\\\\\b\"\n"), std::string::npos) << format_entry(e);
}

TEST(InstallPieces, HelpArchiveRefusesNamesOutsideItsFolder) {
    std::vector<ArchiveMember> members;
    std::string error;
    ASSERT_TRUE(read_archive(pack_archive({{"a.html", "A"}, {"img/b.png", "B"}}), &members, &error)) << error;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].name, "img/b.png");
    EXPECT_EQ(members[1].data, "B");
    for (const char* bad : {"../evil.html", "/etc/x", "a/../../b", "", "a//b"})
        EXPECT_FALSE(safe_member_name(bad)) << bad;
    std::string forged = pack_archive({{"aaevil.html", "X"}});
    forged[0] = '.';
    forged[1] = '.';  // "..evil.html" is still inside; make it "../vil.html"
    forged[2] = '/';
    // Fix the checksum so only the name is wrong.
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(forged[i]);
    std::snprintf(&forged[148], 8, "%06o", sum);
    forged[155] = ' ';
    EXPECT_FALSE(read_archive(forged, &members, &error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
}

TEST(InstallPieces, Type1FontsBecomeBinaryWithTheirThreeSegments) {
    const std::string pfa = read_file(std::string(kSystemFontFolder) + "/NimbusSans-Regular.t1");
    ASSERT_FALSE(pfa.empty()) << "fonts-urw-base35 is not installed";
    std::string pfb;
    ASSERT_TRUE(pfa_to_pfb(pfa, &pfb));
    ASSERT_GT(pfb.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(pfb[0]), 0x80);
    EXPECT_EQ(pfb[1], 1);
    const uint32_t first = static_cast<unsigned char>(pfb[2]) | static_cast<unsigned char>(pfb[3]) << 8 |
                           static_cast<unsigned char>(pfb[4]) << 16 | static_cast<unsigned char>(pfb[5]) << 24;
    EXPECT_TRUE(pfb.substr(6, first).ends_with("eexec\n") || pfb.substr(6, first).find("eexec") != std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(pfb[6 + first]), 0x80);
    EXPECT_EQ(pfb[7 + first], 2);
    EXPECT_TRUE(pfb.ends_with(std::string("\x80\x03", 2)));
    EXPECT_FALSE(pfa_to_pfb("not a font", &pfb));
    std::string fontmap, error;
    ASSERT_TRUE(make_fontmap(kSystemFontFolder, &fontmap, &error)) << error;
    EXPECT_NE(fontmap.find("/NimbusSans-Regular (n019003l.pfb) ;\n/Helvetica /NimbusSans-Regular ;\n"),
              std::string::npos);
}

class Uninstall : public InstallActions {};

TEST_F(Uninstall, RemovesWhatTheInstallationMadeAndNothingElse) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    tram::test::write_file(fs::path(folder).parent_path().string() + "/neighbour.txt", "mine");
    UninstallReport report = run_uninstall(folder, registry);
    EXPECT_TRUE(report.kept.empty()) << report.kept.front();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::menu_file("Tramorine")));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::items_folder("Tramorine")));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::directory_file("Tramorine")));
    EXPECT_FALSE(fs::exists(applications_folder() + "/Tramorine.desktop"));
    EXPECT_FALSE(fs::exists(desktop_folder() + "/Tramorine.desktop"));
    long rc = 0;
    EXPECT_FALSE(registry.open("Software\\Tramorine", RegAccess::Read, &rc));
    EXPECT_FALSE(registry.open("Software\\Tramorine\\GIF", RegAccess::Read, &rc));
    EXPECT_EQ(read_file(fs::path(folder).parent_path().string() + "/neighbour.txt"), "mine");
}

// The folders made for the install folder go with it when they are empty, innermost
// first; a folder that was there before, or that holds a file of the user's, stays, and so
// does every folder above one that stays.
TEST_F(Uninstall, RemovesTheEmptyParentsItMadeAndOnlyThose) {
    const std::string root = fs::path(folder).parent_path().string();  // there before
    struct Case {
        const char* name;
        const char* usersFile;  // a file put into one of the made folders, or ""
        const char* staysFrom;  // the outermost made folder that stays, or "" for none
    } cases[] = {
        {"all-empty", "", ""},
        {"user-file", "a/b/mine.txt", "a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = root + "/" + c.name;
        const std::string target = base + "/a/b/c/Tramorine";
        fs::create_directories(base);  // the installer finds this one
        InstallChoices choices = all_on(target);
        choices.madeFolders = create_folder_path(target);
        ASSERT_EQ(choices.madeFolders.size(), 4u);
        ASSERT_EQ(run_installation(medium.folder, choices, ui, registry), InstallResult::Completed);
        if (*c.usersFile) tram::test::write_file(base + "/" + c.usersFile, "mine");
        UninstallReport report = run_uninstall(target, registry);
        EXPECT_TRUE(report.kept.empty()) << report.kept.front();
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(base + "/a/b/c"));
        EXPECT_TRUE(fs::is_directory(base)) << "not made by the installation";
        if (*c.staysFrom) {
            EXPECT_TRUE(fs::exists(base + "/" + c.usersFile));
            EXPECT_TRUE(fs::is_directory(base + "/a"));
        } else {
            EXPECT_FALSE(fs::exists(base + "/a"));
        }
    }
}

// The front end lands on the user's PATH with its manual page and completion, as links
// into the installation; the uninstaller takes them away, but never a file of the user's.
TEST_F(Uninstall, FrontEndOnThePathComesAndGoesWithTheInstallation) {
    const std::string home = std::getenv("HOME");
    const std::string bin = home + "/.local/bin/tramorine-batch";
    const std::string page = home + "/.local/share/man/man1/tramorine-batch.1";
    fs::remove(bin);
    fs::remove(page);
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    ASSERT_TRUE(fs::is_symlink(bin));
    EXPECT_EQ(fs::read_symlink(bin).string(), folder + "/tramorine-batch");
    EXPECT_EQ(read_file(bin), read_file(folder + "/tramorine-batch"));
    EXPECT_EQ(fs::read_symlink(page).string(), folder + "/tramorine-batch.1");
    run_uninstall(folder, registry);
    EXPECT_FALSE(fs::exists(fs::symlink_status(bin)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(page)));

    // A program of the user's at that place stays, through the installation and after it.
    tram::test::write_file(bin, "mine");
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    EXPECT_FALSE(fs::is_symlink(bin));
    run_uninstall(folder, registry);
    EXPECT_EQ(read_file(bin), "mine");
    fs::remove(bin);
}

TEST_F(Uninstall, KeepsTheUsersOwnFilesAndTheFolderHoldingThem) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    tram::test::write_file(folder + "/my picture.gif", "mine");
    run_uninstall(folder, registry);
    EXPECT_EQ(files_under(folder), (std::vector<std::string>{"my picture.gif"}));
}

TEST_F(Uninstall, FolderWithoutAnInstallationIsLeftAloneWithTheRegistry) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    const std::string other = fresh_folder("other");
    tram::test::write_file(other + "/x", "x");
    const UninstallReport report = run_uninstall(other, registry);
    EXPECT_FALSE(report.kept.empty());
    EXPECT_TRUE(fs::exists(other + "/x"));
    long rc = 0;
    EXPECT_TRUE(registry.open("Software\\Tramorine", RegAccess::Read, &rc));
}

TEST_F(Uninstall, AsksOnceAndNoRemovesNothing) {
    ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
    ScriptedPrompter prompter;
    ScopedPrompter scope(prompter);
    prompter.answers = {PromptAnswer::No};
    EXPECT_EQ(uninstall_program(folder, registry, true), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, fill(kUninstallQuestion, {folder}));
    EXPECT_TRUE(fs::exists(folder + "/Tramorine"));
    prompter.answers = {PromptAnswer::Yes};
    EXPECT_EQ(uninstall_program(folder, registry, true), 0);
    // It says so at the end.
    ASSERT_EQ(prompter.messages.size(), 3u);
    EXPECT_EQ(prompter.messages[2].text,
              "Tramorine has been removed from " + folder + ", with its menu entries, shortcuts and settings.");
    EXPECT_FALSE(fs::exists(folder));
}

// The browser's state file (with the folders browsed) goes too, unless another Qt program
// keeps something of its own in it.
TEST_F(Uninstall, RemovesTheFileDialogsStateWhenItHoldsNothingElse) {
    const std::string state = file_dialog_state_file();
    EXPECT_TRUE(state.ends_with("/QtProject.conf")) << state;
    struct Case {
        const char* text;
        bool removed;
    };
    for (const Case c :
         {Case{"[FileDialog]\nhistory=/home/ann/private\nlastVisited=file:///home/ann\n", true},
          Case{"[FileDialog]\nhistory=/a\n\n[OtherProgram]\nx=1\n", false}, Case{"[OtherProgram]\nx=1\n", false}}) {
        ASSERT_EQ(run_installation(medium.folder, all_on(folder), ui, registry), InstallResult::Completed);
        fs::create_directories(fs::path(state).parent_path());
        tram::test::write_file(state, c.text);
        const UninstallReport report = run_uninstall(folder, registry);
        EXPECT_EQ(!fs::exists(state), c.removed) << c.text;
        EXPECT_EQ(std::count(report.removed.begin(), report.removed.end(), state), c.removed ? 1 : 0) << c.text;
        fs::remove(state);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
