// The program entry: a missing installation, a second instance, a normal run.
#include <QProcess>
#include <QSysInfo>

#include "mainwindow/program.h"
#include "platform/instance_lock.h"
#include "platform/registry_memory.h"
#include "settings/first_values.h"
#include "settings/settings_store.h"
#include "window_fixture.h"

namespace tram::test {
namespace {

bool any_window_visible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

TEST_F(WindowTest, MissingInstallationShowsTheMessageAndNoWindow) {
    MemoryRegistry empty;
    EXPECT_EQ(ui::run_converter(empty, [](ui::MainDialog&) { ADD_FAILURE() << "no window expected"; }), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Tramorine is not correctly installed...\nPlease run the install programm.");
    EXPECT_EQ(prompts.messages[0].icon, PromptIcon::Error);
    EXPECT_FALSE(any_window_visible());
}

TEST_F(WindowTest, SecondInstanceEndsAtOnceWithoutAWindow) {
    MemoryRegistry installed;
    ASSERT_EQ(settings_write_first_values(installed, root().string()), 0);
    InstanceLock first;
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(ui::run_converter(installed, [](ui::MainDialog&) { ADD_FAILURE() << "no window expected"; }), 0);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_FALSE(any_window_visible());
    // It tells the running instance to bring its window up.
    std::ifstream wake(first.path() + ".raise");
    std::string line;
    EXPECT_TRUE(std::getline(wake, line));
    EXPECT_EQ(line, "raise");
}

TEST_F(WindowTest, LockOfACrashedInstanceIsTakenOver) {
    InstanceLock probe;
    // A lock file left by a process that no longer runs (the highest process id Linux gives).
    {
        std::ofstream lock(probe.path());
        lock << 4194303 << "\nTramorine\n" << QSysInfo::machineHostName().toStdString() << "\n";
    }
    EXPECT_TRUE(probe.acquire());
}

TEST_F(WindowTest, UnusableRuntimeFolderFallsBackToTheTemporaryFolder) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((root() / "missing" / "runtime").string()));
    {
        InstanceLock first;
        ASSERT_TRUE(first.acquire());
        EXPECT_EQ(first.path().rfind(fs::temp_directory_path().string(), 0), 0u) << first.path();
        InstanceLock second;
        EXPECT_FALSE(second.acquire());
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(WindowTest, SecondProgramStartEndsAtOnce) {
    InstanceLock first;
    ASSERT_TRUE(first.acquire());
    QProcess second;
    second.start(QStringLiteral(TM_TRAMORINE), {});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(WindowTest, InstalledRunOpensTheWindowAndSavesOnClose) {
    MemoryRegistry installed;
    ASSERT_EQ(settings_write_first_values(installed, root().string()), 0);
    installed.clearJournal();
    bool shown = false;
    EXPECT_EQ(ui::run_converter(installed,
                                [&](ui::MainDialog& w) {
                                    shown = w.isVisible();
                                    w.targetFolder()->setText("/saved/by/close");
                                    w.command(1127);
                                    w.command(ui::kCmdClose);
                                }),
              0);
    EXPECT_TRUE(shown);
    // The close saved every value: pathSave went back into the registry.
    Settings reloaded;
    ASSERT_EQ(settings_store(reloaded, kSettingsLoad, installed), 0);
    EXPECT_EQ(reloaded.root.pathSave, "/saved/by/close");
    // The lock is free again for the next start.
    InstanceLock next;
    EXPECT_TRUE(next.acquire());
}

}  // namespace
}  // namespace tram::test
