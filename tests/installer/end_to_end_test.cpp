// install --unattended from a medium of the build's own files, then the installed
// programs, then uninst.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <filesystem>

#include "installer/copy_list.h"
#include "installer/desktop_entry.h"
#include "installer/medium.h"
#include "installer/page_archive.h"
#include "installer/progman.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/program.h"
#include "platform/prompter.h"
#include "medium_fixture.h"
#include "platform/registry_hive.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "settings/settings_store.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::install;
using tram::test::fresh_folder;
using tram::test::read_file;
using tram::test::run_program;

namespace {

MediumSources build_sources() {
    return {TM_BIN_DIR, std::string(TM_BINARY_DIR) + "/help", TM_SOURCE_DIR, std::string(TM_BIN_DIR) + "/install",
            kSystemFontFolder};
}

// The build's own files for every entry it provides; the names of those it does not yet.
std::vector<std::string> make_build_medium(const std::string& medium) {
    std::vector<std::string> missing;
    for (const CopyEntry& e : copy_list()) {
        std::string data, error;
        if (!medium_entry_bytes(e, build_sources(), &data, &error)) {
            missing.push_back(e.medium + " (" + error + ")");
            data =
                e.archive() ? pack_archive({}) : "stand-in for " + e.medium + ", which this build does not provide\n";
        }
        EXPECT_TRUE(szdd_compress(data, medium + "/" + e.medium, &error)) << error;
    }
    fs::copy_file(std::string(TM_BIN_DIR) + "/install", medium + "/install");
    return missing;
}

TEST(InstallEndToEnd, UnattendedInstallThenTheInstalledProgramsThenUninst) {
    const std::string medium = fresh_folder("medium");
    const std::vector<std::string> missing = make_build_medium(medium);
    for (const std::string& m : missing) std::printf("note: %s\n", m.c_str());
    for (const char* needed : {"Tramorine.ex_", "Tmbatch.ex_", "uninst.ex_"})
        for (const std::string& m : missing)
            if (m.starts_with(needed)) GTEST_SKIP() << "the build lacks " << m;

    const std::string folder = fresh_folder("home") + "/opt//Tramorine";
    const auto install = run_program({medium + "/install", "--unattended", folder}, 300);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::string installed = fs::path(folder).lexically_normal().string();
    EXPECT_NE(install.out.find("Copy from: " + medium + "/Tramorine.ex_"), std::string::npos) << install.out;

    // The build's files arrive byte-identical.
    EXPECT_EQ(read_file(installed + "/Tramorine"), read_file(std::string(TM_BIN_DIR) + "/Tramorine"));
    EXPECT_EQ(read_file(installed + "/Tmsound.map"),
              read_file(std::string(TM_SOURCE_DIR) + "/resources/sound/Tmsound.map"));
    EXPECT_EQ(read_file(installed + "/help/index.html"), read_file(std::string(TM_BINARY_DIR) + "/help/index.html"));
    EXPECT_TRUE(read_file(installed + "/fonts/n021003l.afm").find("FontName NimbusRoman-Regular") != std::string::npos);

    // Ghostscript loads an installed font file as the font its FONTMAP names.
    const std::string pfb = installed + "/fonts/n021003l.pfb";
    const auto gs = run_program({"gs", "-q", "-dNODISPLAY", "-dSAFER", "--permit-file-read=" + pfb, "-c",
                                 "FontDirectory /NimbusRoman-Regular known == (" + pfb +
                                     ") (r) file .loadfont FontDirectory /NimbusRoman-Regular known == quit"},
                                60);
    EXPECT_EQ(gs.out, "false\ntrue\n") << gs.err;
    EXPECT_NE(read_file(installed + "/fonts/FONTMAP").find("/Times-Roman /NimbusRoman-Regular ;"), std::string::npos);

    // The installation as the converter reads it.
    HiveRegistry hive;
    ASSERT_TRUE(hive.ok()) << hive.error();
    Settings settings;
    ASSERT_EQ(settings_store(settings, kSettingsLoad, hive), 0);
    EXPECT_EQ(settings.root.installPath, installed);
    EXPECT_EQ(settings.gif.nbcolors, 0u);
    EXPECT_EQ(settings.jpeg.quality, 75u);

    // The converter's program entry over this hive opens its window without a message.
    {
        ScriptedPrompter prompts;
        ScopedPrompter scope(prompts);
        HiveRegistry converterHive;
        bool shown = false;
        EXPECT_EQ(ui::run_converter(converterHive,
                                    [&](ui::MainDialog& w) {
                                        shown = w.isVisible();
                                        w.command(ui::kCmdClose);
                                    }),
                  0);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(prompts.texts().empty()) << prompts.texts().front();
    }

    // The installed front end finds its installation (no "not correctly installed" note).
    const std::string source = fresh_folder("src") + "/a.txt";
    tram::test::write_file(source, "line\n");
    const auto batch = run_program({installed + "/tramorine-batch", "--list-targets", source}, 60);
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err.find("not correctly installed"), std::string::npos) << batch.err;

    // The installed front end converts with what the installation holds: a sound through the
    // module of the sound companions, pictures two at once.
    const std::string media = fresh_folder("media");
    ASSERT_EQ(
        run_program({"sox", "-n", "-r", "22050", "-c", "1", media + "/tone.wav", "synth", "1", "sine", "440"}).status,
        0);
    for (const char* name : {"p1", "p2", "p3"})
        ASSERT_EQ(run_program({"convert", "-size", "40x30", "xc:red", media + "/" + name + ".png"}).status, 0);
    const std::string out = fresh_folder("out");
    const auto mp3 =
        run_program({installed + "/tramorine-batch", "--to", "MP3", "--out", out, media + "/tone.wav"}, 60);
    EXPECT_EQ(mp3.status, 0) << mp3.out << mp3.err;
    EXPECT_NE(run_program({"soxi", "-D", out + "/tone.mp3"}).out.find("1.0"), std::string::npos) << mp3.out;
    const auto jpg = run_program({installed + "/tramorine-batch", "--jobs", "2", "--to", "JPG", "--out", out,
                                  media + "/p1.png", media + "/p2.png", media + "/p3.png"},
                                 60);
    EXPECT_EQ(jpg.status, 0) << jpg.out << jpg.err;
    for (const char* name : {"p1", "p2", "p3"})
        EXPECT_EQ(tram::test::identify(out + "/" + name + ".jpg", "%m %w %h"), "JPEG 40 30") << name;

    // The installed converter starts offscreen with the installed libraries and keeps running.
    QProcess converter;
    converter.start(QString::fromStdString(installed + "/Tramorine"), {});
    ASSERT_TRUE(converter.waitForStarted(10000));
    EXPECT_FALSE(converter.waitForFinished(3000)) << converter.readAllStandardError().toStdString();
    converter.kill();
    converter.waitForFinished(5000);

    const auto uninst = run_program({installed + "/uninst", "--yes"}, 60);
    EXPECT_EQ(uninst.status, 0) << uninst.out << uninst.err;
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::menu_file("Tramorine")));
    EXPECT_FALSE(fs::exists(ProgmanInterpreter::items_folder("Tramorine")));
    EXPECT_FALSE(fs::exists(applications_folder() + "/Tramorine.desktop"));
    EXPECT_FALSE(fs::exists(desktop_folder() + "/Tramorine.desktop"));
    // The registry file held nothing but the installation's key: it went with it.
    EXPECT_FALSE(fs::exists(hive_path()));
    EXPECT_FALSE(fs::exists(fs::path(hive_path()).parent_path()));
}

TEST(InstallEndToEnd, UnattendedStopsNonZeroAtTheFirstFileItCannotCopy) {
    const std::string medium = tram::test::make_medium(fresh_folder("medium"), "Tmdib.dl_").folder;
    fs::copy_file(std::string(TM_BIN_DIR) + "/install", medium + "/install");
    const std::string folder = fresh_folder("home") + "/T";
    const auto run = run_program({medium + "/install", "--unattended", folder}, 120);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Install cannot copy " + medium + "/Tmdib.dl_...\n\nFile not found."), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(folder + "/libTmgraphc.so"));  // group 2 never started
    HiveRegistry hive;
    long rc = 0;
    EXPECT_FALSE(hive.open("Software\\Tramorine", RegAccess::Read, &rc));
    EXPECT_NE(run_program({medium + "/install", "--unattended"}, 30).status, 0);
}

TEST(InstallEndToEnd, HelpPrintsTheUsageAndOpensNoWindow) {
    // Run without a display: a wizard would fail to start instead of printing.
    const auto help = run_program({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb",
                                   std::string(TM_BIN_DIR) + "/install", "--help"},
                                  30);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("install --unattended FOLDER"), std::string::npos) << help.out;
    const auto bad = run_program({std::string(TM_BIN_DIR) + "/install", "--bogus"}, 30);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: install"), std::string::npos);
}

TEST(InstallEndToEnd, DistMediumOfTheBuildOrTheNameOfWhatIsMissing) {
    const std::string out = fresh_folder("dist") + "/dist";
    const auto run = run_program(
        {std::string(TM_BIN_DIR) + "/tm-mkdist", "--bin", TM_BIN_DIR, "--help", std::string(TM_BINARY_DIR) + "/help",
         "--source", TM_SOURCE_DIR, "--install", std::string(TM_BIN_DIR) + "/install", "--out", out},
        600);
    if (run.status != 0) {
        // Loud and clean: a message naming the file, and no medium at all.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("dist: "), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out + ".new"));
        GTEST_SKIP() << run.err;
    }
    for (const CopyEntry& e : copy_list()) EXPECT_TRUE(fs::exists(out + "/" + e.medium)) << e.medium;
    EXPECT_TRUE(fs::exists(out + "/install"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
