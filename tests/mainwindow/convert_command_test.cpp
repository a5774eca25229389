// Convert from the window: the selection it hands over, the target folder, the single
// target name, what it resets afterwards; the batch dialogs and the window's host.
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>

#include "mainwindow/batch_dialogs.h"
#include "mainwindow/batch_report.h"
#include "mainwindow/selection_model.h"
#include "mainwindow/window_host.h"
#include "window_fixture.h"

namespace tram::test {
namespace {

using ui::control;

TEST_F(WindowTest, ConvertWithAnEmptySelectionTakesTheHighlightedFile) {
    make("a.bmp");
    open();
    browser().setFileField("a.bmp");
    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].selection, std::vector<std::string>{src("a.bmp")});
    EXPECT_EQ(runs[0].folder, settings.root.pathSave);
    EXPECT_EQ(lines(), 0);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowTest, ConvertWithSeveralHighlightedFiles) {
    make("a.bmp");
    make("b c.bmp");
    open();
    browser().setFileField("\"a.bmp\" \"b c.bmp\"");
    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].selection, (std::vector<std::string>{src("a.bmp"), src("b c.bmp")}));
    // A typed name of no file converts nothing.
    browser().setFileField("gone.bmp");
    window->command(ui::kCmdConvert);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"The file\n" + src("gone.bmp") + "\nwas not found."});
    EXPECT_EQ(batch.selection.count(), 0);
}

TEST_F(WindowTest, ConvertWithNothingSelected) {
    open();
    window->command(ui::kCmdConvert);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"You did not select files to convert..."});
    EXPECT_EQ(prompts.messages[0].icon, PromptIcon::Error);
}

TEST_F(WindowTest, ConvertWithoutTargetFolderEmptiesTheSelection) {
    open();
    window->dropPaths({"/p/a.bmp", "/p/b.bmp"});
    window->targetFolder()->clear();
    window->command(ui::kCmdConvert);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"You did not select the target folder..."});
    EXPECT_EQ(batch.selection.count(), 0);
    EXPECT_EQ(count(), "0");
    // The next Convert starts from an empty selection.
    prompts.messages.clear();
    window->targetFolder()->setText(QString::fromStdString(settings.root.pathSave));
    window->command(ui::kCmdConvert);
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"You did not select files to convert..."});
}

TEST_F(WindowTest, MissingTargetFolderIsCreatedWithItsParentsAfterYes) {
    open();
    window->dropPaths({"/p/a.bmp"});
    const std::string folder = (root() / "one" / "two" / "three").string();
    window->targetFolder()->setText(QString::fromStdString(folder + "//"));
    prompts.answers = {PromptAnswer::Yes};
    window->command(ui::kCmdConvert);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, folder + "/ does not exist.\nDo you want to create it?");
    EXPECT_EQ(prompts.messages[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, folder + "/");
    // The probe leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(WindowTest, DeclinedFolderCreationKeepsTheSelection) {
    open();
    window->dropPaths({"/p/a.bmp", "/p/b.bmp"});
    const std::string folder = (root() / "x" / "y").string();
    window->targetFolder()->setText(QString::fromStdString(folder));
    prompts.answers = {PromptAnswer::No};
    window->command(ui::kCmdConvert);
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(fs::exists(root() / "x"));
    EXPECT_EQ(batch.selection.count(), 2);
    EXPECT_EQ(count(), "2");
}

TEST_F(WindowTest, FilesTakenFromTheBrowserNeverStayBehindInTheSelection) {
    make("a.bmp");
    open();
    browser().setFileField("a.bmp");
    window->targetFolder()->setText(QString::fromStdString((root() / "no" / "such").string()));
    prompts.answers = {PromptAnswer::No};
    window->command(ui::kCmdConvert);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(batch.selection.count(), 0);
    // A stopped batch of browser files leaves nothing either.
    window->targetFolder()->setText(QString::fromStdString(settings.root.pathSave));
    onBatch = [](BatchHost&) { return 0; };
    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(batch.selection.count(), 0);
    EXPECT_EQ(count(), "0");
}

TEST_F(WindowTest, SingleTargetAsksForTheNameFirst) {
    open();
    pickTarget(15);  // GIF
    act(ui::kCmdSingleTarget).setChecked(true);
    window->dropPaths({"/p/a.bmp", "/p/b.bmp"});
    onModal = [](QDialog& d) {
        EXPECT_EQ(control<QLabel>(&d, 233)->text().toStdString(),
                  "The selected files will be converted and incorporated into a single file.");
        d.reject();
        return d.result();
    };
    window->command(ui::kCmdConvert);
    EXPECT_TRUE(runs.empty());
    onModal = [](QDialog& d) {
        control<QLineEdit>(&d, 1136)->setText("album");
        d.accept();
        return d.result();
    };
    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].single, "album");
    EXPECT_TRUE(runs[0].singleFlag);
    EXPECT_EQ(modalIds, (std::vector<std::string>{"id263", "id263"}));
    // Released after the batch.
    EXPECT_FALSE(act(ui::kCmdSingleTarget).isChecked());
}

TEST_F(WindowTest, SingleTargetNeedsAPressedEnabledButtonAndAMultiImageTarget) {
    open();
    pickTarget(24);  // JPG: not a multi-image target
    act(ui::kCmdSingleTarget).setChecked(true);
    window->dropPaths({"/p/a.bmp"});
    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].singleFlag);
    EXPECT_TRUE(modalIds.empty());
}

TEST_F(WindowTest, AfterTheBatchTheOverridesAndButtonsAreReset) {
    open();
    fs::create_directories(root() / "src" / "later");
    browser().setFolder((root() / "src" / "later").string());
    act(ui::kCmdExtractAll).setChecked(true);
    window->dropPaths({"/p/a.bmp"});
    settings.bmp.width = 640;
    onBatch = [this](BatchHost&) {
        batch.overrides.ppmColours = 2;
        batch.overrides.pbmTwoColours = true;
        batch.selection.paths.clear();
        return 1;
    };
    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].extractFlag);
    EXPECT_FALSE(act(ui::kCmdExtractAll).isChecked());
    EXPECT_EQ(settings.bmp.width, 0u);
    EXPECT_EQ(batch.overrides.ppmColours, 0);
    EXPECT_FALSE(batch.overrides.pbmTwoColours);
    // The starting folder is the user's setting, not the folder last browsed.
    EXPECT_EQ(settings.root.pathLaunch, (root() / "src").string());
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(count(), "0");
}

TEST_F(WindowTest, HostShowsTheProgressDialogAndTakesKeysBetweenFiles) {
    open();
    window->dropPaths({"/p/a.bmp", "/p/b.bmp", "/p/c.bmp"});
    std::vector<KeyPress> keys;
    bool closedAfter = true;
    onBatch = [&](BatchHost& host) {
        ProgressDialog& progress = host.createProgress(ProgressBars::Two, 3);
        auto* dialog = dynamic_cast<QDialog*>(&progress);
        EXPECT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(dialog->objectName().toStdString(), "id261");
        progress.command(kCmdCountProgress, 1);
        EXPECT_EQ(control<QLabel>(dialog, 1329)->text().toStdString(), "File # 1 / 3 selected");
        EXPECT_EQ(control<QProgressBar>(dialog, 1332)->value(), 1);
        progress.command(kCmdFileProgress, 40);
        EXPECT_EQ(control<QProgressBar>(dialog, 1262)->value(), 40);
        keys.push_back(host.pollKey());
        QCoreApplication::postEvent(dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        keys.push_back(host.pollKey());
        // A key pressed during a long file is kept for the next look.
        QCoreApplication::postEvent(dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        progress.command(kCmdFileProgress, 80);
        keys.push_back(host.pollKey());
        return 0;
    };
    window->command(ui::kCmdConvert);
    EXPECT_EQ(keys, (std::vector<KeyPress>{KeyPress::None, KeyPress::Other, KeyPress::Escape}));
    // The window closes a ProgressDialog left open, after showing its full bar for a moment
    // without holding the window meanwhile; a stopped batch keeps the selection.
    closedAfter = window->host().progress() == nullptr;
    EXPECT_TRUE(closedAfter);
    auto leaving = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "id261") return w;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_NE(leaving(), nullptr);
    EXPECT_TRUE(leaving()->isVisible());
    EXPECT_EQ(control<QProgressBar>(leaving(), 1262)->value(), 100);
    EXPECT_TRUE(wait_until([&] { return leaving() == nullptr; }, 5000));
    EXPECT_EQ(batch.selection.count(), 3);
    EXPECT_EQ(count(), "3");
}

// Files finishing faster than the eye follows: every value is in the controls at once, but
// the dialog paints some 20 times a second, the last values included.
TEST_F(WindowTest, ProgressPaintsAtMostTwentyTimesASecondAndEndsWithTheLastValues) {
    open();
    ui::WindowProgress progress(ProgressBars::Two, 400, window.get());
    progress.show();
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    QProgressBar* batchBar = control<QProgressBar>(&progress, 1332);
    batchBar->installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 400; ++i) {
        progress.setText(kCtlProgressText, "/p/" + std::to_string(i) + ".png");
        progress.command(kCmdCountProgress, i);
        EXPECT_EQ(batchBar->value(), i);
    }
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(control<QLabel>(&progress, 1329)->text().toStdString(), "File # 400 / 400 selected");
    EXPECT_EQ(progress.text(kCtlProgressText), "/p/400.png");
    EXPECT_LE(paints.n, ms / ui::WindowProgress::kQuietMs + 2) << ms << " ms";
    // The values set during the last quiet spell are painted when it ends.
    const int before = paints.n;
    EXPECT_TRUE(wait_until([&] { return paints.n > before; }, 2000));
    EXPECT_EQ(control<QLabel>(&progress, kCtlProgressText)->text().toStdString(), "/p/400.png");
    // Then it paints as any other window again.
    EXPECT_TRUE(wait_until([&] { return batchBar->updatesEnabled(); }, 2000));
}

TEST_F(WindowTest, OneBarProgressShowsTheTextLineAtTheFirstCounter) {
    open();
    ui::WindowProgress progress(ProgressBars::One, 1, window.get());
    progress.show();
    EXPECT_EQ(progress.objectName().toStdString(), "id215");
    EXPECT_EQ(progress.text(kCtlProgressCaption), "Please wait a few seconds...");
    EXPECT_FALSE(control<QLabel>(&progress, kCtlProgressText)->isVisible());
    progress.setText(kCtlProgressText, "/p/a.bmp");
    progress.command(kCmdCountProgress, 1);
    EXPECT_TRUE(control<QLabel>(&progress, kCtlProgressText)->isVisible());
    EXPECT_EQ(control<QLabel>(&progress, 1329), nullptr);
}

TEST_F(WindowTest, FileExistsDialogChoices) {
    open();
    {
        // It names the source too, and Enter keeps the existing file: the new one takes
        // the first free name.
        const std::string target = (root() / "out" / "a.png").string();
        std::ofstream(target) << "mine";
        std::ofstream((root() / "out" / "a (2).png").string()) << "mine too";
        ui::FileExistsDialog d(target, "/in/a.bmp", window.get());
        EXPECT_EQ(control<QLabel>(&d, 233)->text().toStdString(),
                  "The file " + target + " already exists.\nConverting /in/a.bmp would write over it.");
        EXPECT_FALSE(control<QRadioButton>(&d, 1039)->isChecked());
        EXPECT_TRUE(control<QRadioButton>(&d, 1335)->isChecked());
        EXPECT_TRUE(control<QLineEdit>(&d, 1136)->isEnabled());
        EXPECT_EQ(control<QLineEdit>(&d, 1136)->text().toStdString(), "a (3)");
        d.accept();
        EXPECT_EQ(d.result(), 1);
        EXPECT_EQ(d.choice().action, ExistsAction::Rename);
        EXPECT_EQ(d.choice().newName, "a (3)");
        EXPECT_FALSE(d.forAll());
    }
    {
        ui::FileExistsDialog d("/out/a.png", {}, window.get());
        EXPECT_EQ(control<QLabel>(&d, 233)->text().toStdString(), "The file /out/a.png already exists.");
        control<QRadioButton>(&d, 1039)->setChecked(true);
        EXPECT_FALSE(control<QLineEdit>(&d, 1136)->isEnabled());
        d.accept();
        EXPECT_EQ(d.choice().action, ExistsAction::Erase);
    }
    for (const auto& [button, action] :
         {std::pair{ui::kEraseAllButton, ExistsAction::Erase}, std::pair{ui::kSkipAllButton, ExistsAction::Next}}) {
        ui::FileExistsDialog d("/out/a.png", {}, window.get());
        control<QRadioButton>(&d, button)->setChecked(true);
        d.accept();
        EXPECT_EQ(d.choice().action, action);
        EXPECT_TRUE(d.forAll());
    }
    {
        ui::FileExistsDialog d("/out/a.png", {}, window.get());
        control<QRadioButton>(&d, 1335)->setChecked(true);
        EXPECT_TRUE(control<QLineEdit>(&d, 1136)->isEnabled());
        control<QLineEdit>(&d, 1136)->clear();
        d.accept();  // empty name: refused, the dialog stays
        EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Please enter the new target file name..."});
        EXPECT_EQ(d.result(), 0);
        control<QLineEdit>(&d, 1136)->setText("b");
        d.accept();
        EXPECT_EQ(d.result(), 1);
        EXPECT_EQ(d.choice().action, ExistsAction::Rename);
        EXPECT_EQ(d.choice().newName, "b");
        control<QRadioButton>(&d, 1041)->setChecked(true);
        EXPECT_FALSE(control<QLineEdit>(&d, 1136)->isEnabled());
    }
    onModal = [](QDialog& d) {
        control<QRadioButton>(&d, 1041)->setChecked(true);
        d.accept();
        return d.result();
    };
    EXPECT_EQ(window->host().askIfExists("/out/a.png").action, ExistsAction::Next);
    onModal = [](QDialog& d) {
        d.reject();
        return d.result();
    };
    EXPECT_EQ(window->host().askIfExists("/out/a.png").action, ExistsAction::Cancel);
}

TEST_F(WindowTest, SingleTargetDialogRefusesAnEmptyName) {
    open();
    ui::SingleTargetDialog d(window.get());
    d.accept();
    EXPECT_EQ(d.result(), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "You did not choose the target file name...");
    EXPECT_EQ(prompts.messages[0].icon, PromptIcon::Warning);
}

}  // namespace
}  // namespace tram::test

namespace tram::test {

// A key during a batch asks first; a stopped batch keeps what it did not reach and says
// how far it came; every batch ends with its report.
TEST_F(WindowTest, AKeyStopsTheBatchOnlyAfterYesAndTheReportSaysHowFarItCame) {
    open();
    window->dropPaths({"/p/a.bmp", "/p/b.bmp", "/p/c.bmp", "/p/d.bmp"});
    window->selectionLines().moveRowsTo({3}, 0);  // d first: the order shown is converted
    std::vector<KeyPress> keys;
    onBatch = [&](BatchHost& host) {
        host.createProgress(ProgressBars::Two, 4);
        for (const auto& path : batch.selection.paths) {
            keys.push_back(host.pollKey());
            if (keys.back() != KeyPress::None) return 0;
            host.fileDone({path,
                           path + ".png",
                           path == "/p/a.bmp" ? FileStatus::NotWritten : FileStatus::Written,
                           path == "/p/a.bmp" ? "damaged" : "",
                           {},
                           0});
            QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
        return 1;
    };
    prompts.answers = {PromptAnswer::No, PromptAnswer::Yes};
    window->command(ui::kCmdConvert);
    EXPECT_EQ(runs.at(0).selection, (std::vector<std::string>{"/p/d.bmp", "/p/a.bmp", "/p/b.bmp", "/p/c.bmp"}));
    EXPECT_EQ(keys, (std::vector<KeyPress>{KeyPress::None, KeyPress::None, KeyPress::Escape}));
    EXPECT_EQ(prompts.count("Stop after the current files?"), 2);
    // d and a reached an outcome; b and c stay, in their order.
    EXPECT_EQ(batch.selection.paths, (std::vector<std::string>{"/p/b.bmp", "/p/c.bmp"}));
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(count(), "2");
    ui::BatchReportDialog* report = window->host().report();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->findChild<QLabel*>("headline")->text().startsWith("Stopped after 2 of 4 files"));
    EXPECT_EQ(report->findChild<QLabel*>("counts")->text().toStdString(),
              "Written: 1\nNot written: 1\nStill selected: 2");
    EXPECT_NE(report->findChild<QPlainTextEdit*>("problems")->toPlainText().indexOf("damaged"), -1);
    report->findChild<QPushButton*>("openFolder")->click();
    EXPECT_EQ(opened, std::vector<std::string>{settings.root.pathSave});
}

TEST(BatchReport, TimeLeftFromTheBytesDone) {
    struct Case {
        double elapsed;
        unsigned long long done, total;
        std::string line;
    };
    const Case cases[] = {
        {1.5, 500, 1000, "Elapsed 0:02"},                   // too early to tell
        {30, 10, 1000, "Elapsed 0:30"},                     // under 2 % done
        {30, 250, 1000, "Elapsed 0:30 - about 1:30 left"},  // a quarter in half a minute
        {3700, 900, 1000, "Elapsed 1:01:40 - about 6:51 left"},
        {10, 1000, 1000, "Elapsed 0:10 - about 0:00 left"},
        {10, 0, 0, "Elapsed 0:10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::time_line(c.elapsed, ui::time_left(c.elapsed, c.done, c.total)), c.line) << c.line;
}

TEST(BatchReport, CountsAndHeadlines) {
    const auto o = [](FileStatus s, const char* reason = "") { return FileOutcome{"/s", "/t", s, reason, {}, 0}; };
    struct Case {
        std::vector<FileOutcome> outcomes;
        int selected;
        bool stopped;
        double seconds;
        std::string headline;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{o(FileStatus::Written), o(FileStatus::Written)}, 2, false, 3.25, "2 files written in 3.2 s.", {"Written: 2"}},
        {{o(FileStatus::Written, "colours reduced"), o(FileStatus::Skipped)},
         2,
         false,
         75,
         "1 file written in 1 min 15 s.",
         {"Written: 1 (1 with warnings)", "Skipped: 1"}},
        {{o(FileStatus::Skipped), o(FileStatus::Skipped)},
         2,
         false,
         0.5,
         "No file was written (0.5 s).",
         {"Written: 0", "Skipped: 2"}},
        {{o(FileStatus::NotWritten, "unreadable")},
         7000,
         true,
         4000,
         "Stopped after 1 of 7000 files (1 h 06 min).",
         {"Written: 0", "Not written: 1", "Still selected: 6999"}},
    };
    for (const Case& c : cases) {
        const ui::BatchReport r = ui::make_report(c.outcomes, c.selected, c.stopped, c.seconds);
        EXPECT_EQ(ui::report_headline(r), c.headline);
        EXPECT_EQ(ui::report_lines(r), c.lines) << c.headline;
    }
    EXPECT_EQ(ui::make_report({o(FileStatus::Written, "w"), o(FileStatus::Skipped), o(FileStatus::NotWritten, "x")}, 3,
                              false, 1)
                  .problems.size(),
              2u);
}

}  // namespace tram::test
