// The MainDialog: start-up, source types and targets, menu, toolbars, selection commands,
// the small dialogs, context help.
#include <QCheckBox>
#include <QSpinBox>
#include <QGroupBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTreeView>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "tests/support/format_numbers.h"
#include "convert/batch/driver.h"
#include "mainwindow/preview_pane.h"
#include "mainwindow/selection_model.h"
#include "preview/preview_model.h"
#include "resources/help/help.h"
#include "platform/desktop.h"
#include "window_fixture.h"

namespace tram::test {
namespace {

using ui::control;

// The image TargetList: today's 88 items and any format added after them.
const int kImageItems = int(target_list_items(TargetKind::Image).size());

struct StartCase {
    uint32_t formatIn;
    uint32_t formatOut;
    TargetKind kind;
    int items;
    bool singleEnabled;
    bool singlePressed;
};

TEST_F(WindowTest, StartUpShowsTheTargetListOfTheDefaultSourceType) {
    const StartCase cases[] = {
        {164, 49, TargetKind::Image, kImageItems, false, false},  // "All image files"
        {165, 49, TargetKind::Sound, 26, false, false},           // "All sound files"
        {57, 49, TargetKind::Sound, 26, false, false},            // J6S
        {10, 31, TargetKind::Image, kImageItems, true, false},    // AVI to MPG: enabled, not pressed
        {19, 31, TargetKind::Image, kImageItems, true, true},     // BMP to MPG: pressed
        {153, 7, TargetKind::SoundWithMp3, 27, false, false},
        {171, 7, TargetKind::SoundWithMp3, 27, false, false},  // FLAC
        {140, 7, TargetKind::Text, 3, false, false},
    };
    for (const auto& c : cases) {
        settings.root.formatIn = c.formatIn;
        settings.root.formatOut = c.formatOut;
        batch = BatchState{};
        open();
        SCOPED_TRACE(c.formatIn);
        EXPECT_EQ(types().currentIndex(), int(c.formatIn));
        EXPECT_EQ(window->targetKind(), c.kind);
        EXPECT_EQ(targets().count(), c.items);
        EXPECT_EQ(act(ui::kCmdSingleTarget).isEnabled(), c.singleEnabled);
        EXPECT_EQ(act(ui::kCmdSingleTarget).isChecked(), c.singlePressed);
        if (c.kind == TargetKind::Text) {
            EXPECT_EQ(batch.targetCode, 191);
        }
    }
    // MPG is preselected from formatOut 31 in the image list.
    settings.root.formatIn = 19;
    settings.root.formatOut = 31;
    open();
    EXPECT_EQ(targets().currentText().toStdString(), "MPG - MPEG Motion Picture Group");
    EXPECT_TRUE(act(ui::kCmdConfigure).isEnabled());
    EXPECT_FALSE(act(ui::kCmdSourceOptions).isEnabled());
}

// The target chosen in each kind of list is kept by its name: a change of source type
// comes back to it, and so does the next start; so does the target folder last used.
TEST_F(WindowTest, TheChosenTargetAndFolderStayAcrossSourceTypesAndRestarts) {
    settings.root.formatIn = 164;  // "All image files"
    settings.root.formatOut = 3;   // a position only: the names below decide
    settings.root.lastImageTarget = "PNG - Portable Network Graphic";
    settings.root.lastSoundTarget = "WAV - Windows PCM";
    open();
    EXPECT_EQ(targets().currentText().toStdString(), "PNG - Portable Network Graphic");
    pickTarget(24);       // JPG
    pickSourceType(165);  // "All sound files"
    EXPECT_EQ(targets().currentText().toStdString(), "WAV - Windows PCM");
    pickTarget(1);  // AIFF
    pickSourceType(164);
    EXPECT_EQ(targets().currentText().toStdString(), "JPG - JPEG Joint Photographic Experts Group");
    EXPECT_EQ(settings.root.lastImageTarget, "JPG - JPEG Joint Photographic Experts Group");
    EXPECT_EQ(settings.root.lastSoundTarget, "AIFF - Audio Interchange File Format");
    settings.root.lastTargetFolder = (root() / "last").string();
    open();  // as the next start finds the saved Settings
    EXPECT_EQ(targets().currentText().toStdString(), "JPG - JPEG Joint Photographic Experts Group");
    EXPECT_EQ(window->targetFolder()->text().toStdString(), (root() / "last").string());
    pickSourceType(165);
    EXPECT_EQ(targets().currentText().toStdString(), "AIFF - Audio Interchange File Format");
}

TEST_F(WindowTest, SourceTypesAreTheFilterEntriesShownAsStored) {
    open();
    ASSERT_EQ(types().count(), 175);
    EXPECT_EQ(types().itemText(0).toStdString(), "301 - Brooktrout 301");
    EXPECT_EQ(types().itemText(154).toStdString(), "WMF - Windows & Aldus metafile");
    EXPECT_EQ(types().itemText(44).toStdString(), "GIF - Compuserve (87a, 89a)");
    EXPECT_EQ(types().itemText(164).toStdString(), "All image files");
    EXPECT_EQ(types().itemText(165).toStdString(), "All sound files");
    EXPECT_EQ(targets().itemText(53).toStdString(), "PS  - Adobe Postscript file");
    EXPECT_EQ(window->windowTitle().trimmed().toStdString(), "Tramorine");
    EXPECT_EQ(window->targetFolder()->text().toStdString(), settings.root.pathSave);
    EXPECT_EQ(browser().folder(), settings.root.pathLaunch);
}

TEST_F(WindowTest, TypePatternsMatchInAnyCase) {
    make("a.bmp");
    make("B.BMP");
    make("c.Bmp");
    make("d.gif");
    open();
    ASSERT_TRUE(waitListed(3));
    pickSourceType(44);  // GIF
    ASSERT_TRUE(waitListed(1));
}

TEST_F(WindowTest, ChangingTheSourceTypeRefillsByGroup) {
    open();
    browser().setFileField("something.bmp");
    pickSourceType(153);  // WAV
    EXPECT_EQ(browser().fileField(), "");
    EXPECT_EQ(window->targetKind(), TargetKind::SoundWithMp3);
    EXPECT_EQ(targets().count(), 27);
    pickSourceType(2);  // 8SVX: no MP3
    EXPECT_EQ(targets().count(), 26);
    pickSourceType(72);  // MP3: WAV, then the compressed formats
    ASSERT_EQ(targets().count(), 5);
    EXPECT_EQ(targets().itemText(0).toStdString(), "WAV - Windows PCM");
    EXPECT_EQ(targets().itemText(1).toStdString(), "FLAC - Free Lossless Audio Codec");
    EXPECT_TRUE(act(ui::kCmdConfigure).isEnabled());
    pickSourceType(71);  // MOD
    EXPECT_EQ(targets().itemText(0).toStdString(), "MID - MIDI");
    EXPECT_FALSE(act(ui::kCmdConfigure).isEnabled());
    pickSourceType(140);  // text -> text
    EXPECT_EQ(targets().count(), 3);
    EXPECT_EQ(batch.targetCode, 191);
    pickSourceType(49);  // HPGL: back to images
    EXPECT_EQ(targets().count(), kImageItems);
    EXPECT_EQ(targets().currentIndex(), 49);
    EXPECT_TRUE(act(ui::kCmdSourceOptions).isEnabled());
    // Within the image group the list is not refilled: a picked target stays.
    pickTarget(24);
    pickSourceType(19);
    EXPECT_EQ(targets().currentIndex(), 24);
    EXPECT_FALSE(act(ui::kCmdSourceOptions).isEnabled());
}

// Pushed for one target, the single-target button stays pushed for it whatever the user
// picks in between, source types included; other targets keep their own state.
TEST_F(WindowTest, SingleTargetButtonIsKeptPerTarget) {
    open();
    pickTarget(15);  // GIF
    ASSERT_TRUE(act(ui::kCmdSingleTarget).isEnabled());
    act(ui::kCmdSingleTarget).trigger();
    ASSERT_TRUE(act(ui::kCmdSingleTarget).isChecked());
    pickTarget(4);  // BMP: not a multi-image target
    EXPECT_FALSE(act(ui::kCmdSingleTarget).isEnabled());
    pickTarget(42);                       // PDF
    act(ui::kCmdSingleTarget).trigger();  // released for PDF
    EXPECT_FALSE(act(ui::kCmdSingleTarget).isChecked());
    pickSourceType(20);  // another picture type: the rules would release it
    pickTarget(15);
    EXPECT_TRUE(act(ui::kCmdSingleTarget).isChecked());
    pickSourceType(19);
    EXPECT_EQ(targets().currentIndex(), 15);
    EXPECT_TRUE(act(ui::kCmdSingleTarget).isChecked());
    pickTarget(42);
    EXPECT_FALSE(act(ui::kCmdSingleTarget).isChecked());
}

TEST_F(WindowTest, PickingATargetAppliesItsRules) {
    open();
    batch.epsVariant = true;
    pickTarget(0);  // ATK
    EXPECT_FALSE(act(ui::kCmdConfigure).isEnabled());
    EXPECT_FALSE(act(ui::kCmdSingleTarget).isEnabled());
    EXPECT_FALSE(batch.epsVariant);
    pickTarget(42);  // PDF
    EXPECT_TRUE(act(ui::kCmdConfigure).isEnabled());
    EXPECT_TRUE(act(ui::kCmdSingleTarget).isEnabled());
    EXPECT_EQ(batch.targetList.index, 42);
    EXPECT_EQ(batch.targetList.itemText, "PDF - Portable Document");
    EXPECT_EQ(batch.targetList.kind, TargetKind::Image);
}

TEST_F(WindowTest, MenuHasTheCommandsInOrder) {
    open();
    std::vector<std::string> seen;
    for (QAction* top : window->menuBar()->actions()) {
        seen.push_back(top->text().toStdString());
        for (QAction* a : top->menu()->actions())
            seen.push_back(a->isSeparator() ? "-" : a->objectName().toStdString() + " " + a->text().toStdString());
    }
    const std::vector<std::string> expected = {
        "&Tramorine",
        "cmd4101 &Open a folder...",
        "cmd1117 &Convert",
        "-",
        "cmd106 E&xit",
        "&Select",
        "cmd255 Select &all in the folder",
        "cmd258 &Select in folder and its subfolders",
        "-",
        "cmd256 &Cancel selection",
        "&Misc",
        "cmd108 &Settings",
        "cmd262 Show &preview",
        "cmd4100 Sound &operations...",
        "-",
        "cmd260 File &formats",
        "-",
        "cmd4102 &Watch folder...",
        "&Help",
        "cmd113 Tramorine &Help",
        "-",
        "cmd257 &Tramorine online",
        "-",
        "cmd105 &About Tramorine",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(window->action(ui::kCmdConvert)->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(window->action(ui::kCmdExit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(window->action(ui::kCmdOpenFolder)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

// Ctrl+O asks for a folder, starting from the one browsed, and browses the one chosen;
// a cancelled choice leaves the browser where it was.
TEST_F(WindowTest, CtrlOOpensAFolderToBrowse) {
    open();
    const fs::path other = root() / "elsewhere";
    fs::create_directories(other);
    const std::string before = browser().folder();
    std::string startedFrom, answer = other.string();
    desktop::set_folder_chooser([&](QWidget*, const std::string&, const std::string& start) {
        startedFrom = start;
        return answer;
    });
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto press = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_O, Qt::ControlModifier);
    };
    press();
    EXPECT_EQ(startedFrom, before);
    EXPECT_EQ(browser().folder(), other.string());
    answer.clear();
    press();
    EXPECT_EQ(browser().folder(), other.string());
    desktop::set_folder_chooser({});
}

TEST_F(WindowTest, ToolbarsHoldTheirButtonsInOrder) {
    open();
    auto commands = [](QToolBar* bar) {
        std::vector<int> ids;
        for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : a->objectName().mid(3).toInt());
        return ids;
    };
    EXPECT_EQ(commands(window->mainToolbar()),
              (std::vector<int>{1125, 1126, 1130, 1131, 1212, 0, 255, 258, 256, 0, 107, 1400, 1127, 1124, 1129}));
    EXPECT_EQ(commands(window->helpToolbar()), (std::vector<int>{0, 113, 106}));
    EXPECT_TRUE(act(1129).isCheckable());
    EXPECT_TRUE(act(1130).isCheckable());
    EXPECT_FALSE(act(1131).isCheckable());
    EXPECT_EQ(window->toolButton(1126)->toolTip().toStdString(), "This folder becomes the default launching folder");
    for (int id : {1125, 1126, 1130, 1131, 1212, 255, 258, 256, 107, 1127, 1124, 1129, 113, 106})
        EXPECT_FALSE(window->action(id)->icon().isNull()) << id;
}

TEST_F(WindowTest, EveryNamedControlCarriesItsId) {
    open();
    for (int id : {1275, 233, 1318, 1329, 1319, 1320, 1321, 1128, 1117, 1152, 1354, 1355})
        EXPECT_NE(control(window.get(), id), nullptr) << id;
    EXPECT_EQ(control<QGroupBox>(window.get(), 1275)->title().toStdString(), "Converted file");
    EXPECT_EQ(control<QLabel>(window.get(), 1329)->text().toStdString(), "Target folder:");
    EXPECT_EQ(control<QLabel>(window.get(), 1354)->text().toStdString(), "Selected file(s)");
    EXPECT_EQ(count(), "0");
    EXPECT_EQ(window->selectionList()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(WindowTest, DefaultCommandsStoreTheCurrentChoices) {
    open();
    pickSourceType(86);
    pickTarget(24);
    window->targetFolder()->setText("/some/where");
    fs::create_directories(root() / "src" / "inner");
    browser().setFolder((root() / "src" / "inner").string());
    window->command(1124);
    window->command(1125);
    window->command(1126);
    window->command(1127);
    EXPECT_EQ(settings.root.formatOut, 24u);
    EXPECT_EQ(settings.root.formatIn, 86u);
    EXPECT_EQ(settings.root.pathLaunch, (root() / "src" / "inner").string());
    EXPECT_EQ(settings.root.pathSave, "/some/where");
}

TEST_F(WindowTest, SelectAllTwiceGivesOneMessagePerFile) {
    make("a.bmp");
    make("b.bmp");
    make("c.BMP");
    fs::create_directories(root() / "src" / "folder.bmp");
    open();
    ASSERT_TRUE(waitListed(4));
    window->command(ui::kCmdSelectAll);
    EXPECT_EQ(batch.selection.count(), 3);
    EXPECT_EQ(count(), "3");
    EXPECT_TRUE(prompts.messages.empty());
    window->command(ui::kCmdSelectAll);
    EXPECT_EQ(batch.selection.count(), 3);
    EXPECT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[0].text.rfind("The file\n", 0), 0u);
    EXPECT_EQ(lines(), 3);
}

TEST_F(WindowTest, AcceptingTheBrowserAddsTheHighlightedFiles) {
    make("a.bmp");
    make("b.bmp");
    open();
    ASSERT_TRUE(waitListed(2));
    QAbstractItemView* list = browser().fileView();
    window->activateWindow();
    list->setFocus();  // as a click in the list does: the field follows the list then
    ASSERT_TRUE(wait_until([&] { return QApplication::focusWidget() == list; }));
    list->selectAll();
    ASSERT_TRUE(wait_until([&] { return browser().fileField().find('"') != std::string::npos; }));
    browser().accept();  // Enter, or a double click on a file
    EXPECT_TRUE(browser().isVisible());
    EXPECT_EQ(batch.selection.count(), 2);
    EXPECT_EQ(count(), "2");
    EXPECT_EQ(browser().fileField(), "");
    // One name alone is added too, and Enter in the field does the same.
    browser().setFileField("a.bmp");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(browser().nameField(), &enter);
    EXPECT_EQ(prompts.count("The file\n" + src("a.bmp") + "\nis already selected"), 1);
    // A typed name of no file is refused.
    browser().setFileField("nope.bmp");
    QApplication::sendEvent(browser().nameField(), &enter);
    EXPECT_EQ(prompts.count("The file\n" + src("nope.bmp") + "\nwas not found."), 1);
    EXPECT_EQ(batch.selection.count(), 2);
    // A double click on a file adds it too.
    make("c.bmp");
    ASSERT_TRUE(waitListed(3));
    QAbstractItemModel* model = list->model();
    QModelIndex c;
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        if (model->index(row, 0, list->rootIndex()).data().toString() == "c.bmp")
            c = model->index(row, 0, list->rootIndex());
    ASSERT_TRUE(c.isValid());
    list->selectionModel()->select(c, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit list->activated(c);
    EXPECT_EQ(batch.selection.paths.back(), src("c.bmp"));
    EXPECT_EQ(batch.selection.count(), 3);
}

TEST_F(WindowTest, FolderWalkRunsBesideTheWindowAndEscapeOrStopEndsIt) {
    for (int i = 5; i >= 0; --i) make("d" + std::to_string(i) + "/f.bmp");
    make("a.bmp", 0);
    open();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    for (const bool byButton : {false, true}) {
        window->command(ui::kCmdSelectTree);
        ASSERT_TRUE(window->walking());
        EXPECT_FALSE(window->stopButton()->isHidden());
        window->command(ui::kCmdSelectAll);  // other commands wait for the walk
        if (byButton)
            window->stopButton()->click();
        else
            QApplication::sendEvent(browser().fileList(), &escape);
        EXPECT_FALSE(window->walking());
        EXPECT_TRUE(window->stopButton()->isHidden());
        // The key ended the walk and nothing more; what was found so far stays selected.
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(modalIds.empty());
        EXPECT_LE(batch.selection.count(), 6);
        EXPECT_EQ(lines(), batch.selection.count());
        prompts.answers.push_back(PromptAnswer::Yes);  // "Remove all ... files?"
        window->command(ui::kCmdCancelSelection);
        prompts.messages.clear();
    }
    ASSERT_TRUE(walkTree());
    EXPECT_EQ(batch.selection.count(), 6);
    EXPECT_EQ(count(), "6");
    ASSERT_EQ(lines(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(line(i), src("d" + std::to_string(i) + "/f.bmp"));  // sorted
    EXPECT_TRUE(window->statusText()->text().isEmpty());
    // Walking again meets every file as a duplicate.
    ASSERT_TRUE(walkTree());
    EXPECT_EQ(prompts.messages.size(), 6u);
    EXPECT_EQ(lines(), 6);
}

TEST_F(WindowTest, FolderWalkOfAllSoundTypes) {
    make("x/a.sn");
    make("b.wav");
    make("c.bmp");
    open();
    pickSourceType(165);
    ASSERT_TRUE(walkTree());
    EXPECT_EQ(batch.selection.count(), 2);
}

TEST_F(WindowTest, CancelSelectionOfTwoOfSixLines) {
    open();
    const std::vector<std::string> order = {"/p/f.bmp", "/p/b.bmp", "/p/e.bmp", "/p/a.bmp", "/p/d.bmp", "/p/c.bmp"};
    window->dropPaths(order);
    EXPECT_EQ(count(), "6");
    QListView* list = window->selectionList();
    EXPECT_EQ(line(0), "/p/a.bmp");   // the lines are sorted
    window->dropPaths({"/p/0.bmp"});  // highlighted lines stay highlighted through a sort
    EXPECT_EQ(line(0), "/p/0.bmp");
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);  // b
    window->dropPaths({"/p/00.bmp"});
    list->selectionModel()->select(list->model()->index(6, 0), QItemSelectionModel::Select);  // e
    window->command(ui::kCmdCancelSelection);
    EXPECT_EQ(batch.selection.paths,
              (std::vector<std::string>{"/p/f.bmp", "/p/a.bmp", "/p/d.bmp", "/p/c.bmp", "/p/0.bmp", "/p/00.bmp"}));
    EXPECT_EQ(count(), "6");
    EXPECT_EQ(lines(), 6);
    // Nothing highlighted: everything goes, after a question, and comes back on undo.
    list->selectionModel()->clearSelection();
    prompts.answers.push_back(PromptAnswer::No);
    window->command(ui::kCmdCancelSelection);
    EXPECT_EQ(prompts.messages.back().text, "Remove all 6 files from the selection?");
    EXPECT_EQ(lines(), 6);
    prompts.answers.push_back(PromptAnswer::Yes);
    window->command(ui::kCmdCancelSelection);
    EXPECT_EQ(batch.selection.count(), 0);
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(count(), "0");
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(list, &undo);
    EXPECT_EQ(lines(), 6);
    EXPECT_EQ(count(), "6");
    EXPECT_EQ(line(0), "/p/0.bmp");
}

// The selection list as the user edits it: what the lines show after each step, and the
// order the batch then converts in, which is always the order shown.
struct ListStep {
    const char* what;
    std::function<void(ui::MainDialog&, QListView&)> step;
    std::vector<std::string> shown;
};

TEST_F(WindowTest, TheBatchConvertsInTheOrderTheListShows) {
    open();
    const std::string a = make("IMG_05.bmp", 50), b = make("IMG_02.bmp", 20), c = make("IMG_08.bmp", 80),
                      d = make("IMG_03.bmp", 30);
    fs::last_write_time(b, fs::file_time_type::clock::now() - std::chrono::hours(3));
    fs::last_write_time(a, fs::file_time_type::clock::now() - std::chrono::hours(2));
    // Every date its own, an hour apart: files made in the same instant sort either way.
    fs::last_write_time(d, fs::file_time_type::clock::now() - std::chrono::hours(1));
    window->dropPaths({a, b, c, d});  // in the order double-clicked
    auto highlight = [](std::vector<int> rows) {
        return [rows](ui::MainDialog&, QListView& list) {
            list.selectionModel()->clearSelection();
            for (int r : rows) list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select);
            list.selectionModel()->setCurrentIndex(list.model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
        };
    };
    auto key = [](int k, Qt::KeyboardModifiers m) {
        return [k, m](ui::MainDialog&, QListView& list) {
            // Through the shortcuts, as typed: the browser's Alt+Up must not take it.
            list.setFocus();
            QTest::keyClick(&list, static_cast<Qt::Key>(k), m);
        };
    };
    auto menu = [](const char* name) {
        return [name](ui::MainDialog& w, QListView&) {
            QMenu* m = w.selectionMenuFor();
            QAction* a = m->findChild<QAction*>(QString::fromLatin1(name));
            ASSERT_NE(a, nullptr) << name;
            ASSERT_TRUE(a->isEnabled()) << name;
            a->trigger();
            delete m;
        };
    };
    auto nothing = [](ui::MainDialog&, QListView&) {};
    const ListStep steps[] = {
        {"sorted by path at first", nothing, {b, d, a, c}},
        {"Alt+Up moves the third up",
         [&](auto& w, auto& l) {
             highlight({2})(w, l);
             key(Qt::Key_Up, Qt::AltModifier)(w, l);
         },
         {b, a, d, c}},
        {"moved lines stay, new ones go last",
         [&](auto& w, auto&) { w.dropPaths({make("IMG_01.bmp", 10)}); },
         {b, a, d, c, src("IMG_01.bmp")}},
        {"Move down of two lines at once",
         [&](auto& w, auto& l) {
             highlight({0, 1})(w, l);
             menu("moveDown")(w, l);
         },
         {d, b, a, c, src("IMG_01.bmp")}},
        {"Move up at the top does nothing",
         [&](auto& w, auto& l) {
             highlight({0})(w, l);
             key(Qt::Key_Up, Qt::AltModifier)(w, l);
         },
         {d, b, a, c, src("IMG_01.bmp")}},
        {"Delete removes the highlighted",
         [&](auto& w, auto& l) {
             highlight({4})(w, l);
             key(Qt::Key_Delete, {})(w, l);
         },
         {d, b, a, c}},
        {"sort by size", menu("sort3"), {b, d, a, c}},
        {"sort by size again turns it round", menu("sort3"), {c, a, d, b}},
        {"sort by date", menu("sort4"), {b, a, d, c}},
        {"sort by name", menu("sort1"), {b, d, a, c}},
        {"Backspace removes, undo puts back in place",
         [&](auto& w, auto& l) {
             highlight({1})(w, l);
             key(Qt::Key_Backspace, {})(w, l);
             menu("undo")(w, l);
         },
         {b, d, a, c}},
    };
    const std::string browsed = browser().folder();
    for (const auto& s : steps) {
        s.step(*window, *window->selectionList());
        EXPECT_EQ(browser().folder(), browsed) << s.what;
        std::vector<std::string> shown;
        for (int r = 0; r < lines(); ++r) shown.push_back(line(r));
        EXPECT_EQ(shown, s.shown) << s.what;
        EXPECT_EQ(count(), std::to_string(s.shown.size())) << s.what;
    }
    // The header above the list sorts too, a second click the other way round, and its
    // indicator says how the list is sorted.
    auto* header = window->findChild<QHeaderView*>(QStringLiteral("selectionSort"));
    ASSERT_NE(header, nullptr);
    auto click = [&](int section) {
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    auto shown = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < lines(); ++r) out.push_back(line(r));
        return out;
    };
    click(2);  // Size
    EXPECT_EQ(shown(), (std::vector<std::string>{b, d, a, c}));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(2);
    EXPECT_EQ(shown(), (std::vector<std::string>{c, a, d, b}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);  // Name
    EXPECT_EQ(shown(), (std::vector<std::string>{b, d, a, c}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A drop of dragged lines puts them before the line they are dropped on.
    window->selectionLines().moveRowsTo({3}, 0);
    EXPECT_EQ(line(0), c);
    EXPECT_EQ(window->selectionLines().sortKey(), ui::SortKey::Manual);
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "moved by hand: sorted on no key";

    window->command(ui::kCmdConvert);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].selection, (std::vector<std::string>{c, b, d, a}));
}

TEST_F(WindowTest, DroppedFilesAndFoldersJoinTheSelection) {
    open();
    fs::create_directories(root() / "dropped folder");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(src("z.bmp"))),
                  QUrl::fromLocalFile(QString::fromStdString((root() / "dropped folder").string()))});
    QWidget* target = window->selectionList()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(batch.selection.paths, (std::vector<std::string>{src("z.bmp"), (root() / "dropped folder").string()}));
    EXPECT_EQ(count(), "2");
}

TEST_F(WindowTest, ConfigureOpensTheDialogOfTheTarget) {
    open();
    pickTarget(31);      // MPG
    pickSourceType(10);  // AVI
    window->command(ui::kCmdConfigure);
    pickSourceType(19);  // BMP
    window->command(ui::kCmdConfigure);
    pickTarget(22);  // IFF
    window->command(ui::kCmdConfigure);
    pickTarget(0);  // no dialog
    window->command(ui::kCmdConfigure);
    pickSourceType(49);  // HPGL: source options
    window->command(ui::kCmdSourceOptions);
    EXPECT_EQ(optionDialogs, (std::vector<std::pair<int, int>>{{273, 0}, {341, 0}, {190, 1}, {342, 0}}));
}

TEST_F(WindowTest, DisplayOpensTheFirstOfSeveralFilesWithAWarning) {
    open();
    browser().setFileField("\"a.bmp\" \"b.bmp\" \"c.bmp\"");
    window->command(ui::kCmdDisplay);
    EXPECT_EQ(prompts.texts(),
              std::vector<std::string>{"You selected several files.\nOnly the first one will be displayed."});
    EXPECT_EQ(opened, std::vector<std::string>{src("a.bmp")});
    prompts.messages.clear();
    openResult = false;
    browser().setFileField("b.xyz");
    window->command(ui::kCmdDisplay);
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"This file type has no association"});
    prompts.messages.clear();
    browser().setFileField("");
    window->command(ui::kCmdDisplay);
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Please select a file..."});
    EXPECT_EQ(prompts.messages[0].icon, PromptIcon::Error);
}

// The desktop's own opener, over stand-ins for xdg-mime and xdg-open on the PATH. (The
// offscreen platform opens nothing, so only the refusal is seen here.)
TEST_F(WindowTest, DisplayOfAFileWithoutDefaultApplication) {
    const fs::path bin = root() / "bin";
    const fs::path opened = root() / "opened.txt";
    fs::create_directories(bin);
    auto script = [&](const char* name, const std::string& body) {
        const fs::path p = bin / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
    };
    script("xdg-mime", "cat " + (root() / "answer.txt").string() + " 2>/dev/null");
    script("xdg-open", "echo \"$1\" > " + opened.string());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
    desktop::set_opener({});
    open();
    make("a.bmp");
    browser().setFileField("a.bmp");
    window->command(ui::kCmdDisplay);  // no answer: no application
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"This file type has no association"});
    EXPECT_FALSE(fs::exists(opened));
    qputenv("PATH", path);
}

TEST_F(WindowTest, BrowseButtonPutsTheChosenFolderInTheField) {
    open();
    chosenFolder = "/chosen";
    window->command(ui::kCmdBrowseTarget);
    EXPECT_EQ(window->targetFolder()->text().toStdString(), "/chosen");
    chosenFolder.clear();  // cancelled: unchanged
    window->command(ui::kCmdBrowseTarget);
    EXPECT_EQ(window->targetFolder()->text().toStdString(), "/chosen");
    EXPECT_EQ(chooserTitles[0], "Target folder:");
}

// Files converted at once: Automatic stores 0; a number from 1 to 64 is stored; anything
// else is refused with a message and the dialog stays open.
TEST_F(WindowTest, SettingsDialogFilesConvertedAtOnce) {
    open();
    struct Case {
        bool automatic;
        const char* text;
        bool accepted;
        uint32_t stored;
    };
    const Case cases[] = {
        {true, "abc", true, 0},  {false, "4", true, 4},  {false, " 64 ", true, 64}, {false, "0", false, 7},
        {false, "65", false, 7}, {false, "x", false, 7}, {false, "", false, 7},     {false, "-2", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings.root.jobs = 7;
        prompts.messages.clear();
        bool stillOpen = false;
        onModal = [&](QDialog& d) {
            EXPECT_EQ(control<QLineEdit>(&d, 1391)->text().toStdString(), "7");
            control<QCheckBox>(&d, 1392)->setChecked(c.automatic);
            EXPECT_EQ(control<QLineEdit>(&d, 1391)->isEnabled(), !c.automatic);
            control<QLineEdit>(&d, 1391)->setText(c.text);
            d.accept();
            stillOpen = d.result() != 1;
            return d.result();
        };
        window->command(ui::kCmdSettings);
        EXPECT_EQ(settings.root.jobs, c.stored);
        EXPECT_EQ(stillOpen, !c.accepted);
        EXPECT_EQ(prompts.messages.size(), c.accepted ? 0u : 1u);
    }
    // Greyed by Automatic, the field shows the automatic count, not a number it refuses;
    // unticked, the user's number is back.
    onModal = [&](QDialog& d) {
        auto* field = control<QLineEdit>(&d, 1391);
        field->setText("99");
        control<QCheckBox>(&d, 1392)->setChecked(true);
        EXPECT_EQ(field->text().toStdString(), std::to_string(jobs_meant(0)));
        control<QCheckBox>(&d, 1392)->setChecked(false);
        EXPECT_EQ(field->text().toStdString(), "99");
        return 0;
    };
    window->command(ui::kCmdSettings);
}

TEST_F(WindowTest, SettingsDialogPageResolution) {
    settings.root.pageDpi = 150;
    open();
    onModal = [](QDialog& d) {
        auto* dpi = d.findChild<QSpinBox*>(QStringLiteral("pageDpi"));
        EXPECT_EQ(dpi->value(), 150);
        dpi->setValue(5000);  // beyond the range: its top
        d.accept();
        return d.result();
    };
    window->command(ui::kCmdSettings);
    EXPECT_EQ(settings.root.pageDpi, 1200u);
}

TEST_F(WindowTest, SettingsDialogStoresOnOkOnly) {
    settings.root.bip = 0;
    settings.root.askIfExists = 1;
    open();
    onModal = [](QDialog& d) {
        control<QCheckBox>(&d, 1041)->setChecked(false);
        control<QCheckBox>(&d, 1335)->setChecked(true);
        control<QLineEdit>(&d, 1137)->clear();
        d.reject();
        return d.result();
    };
    window->command(ui::kCmdSettings);
    EXPECT_EQ(settings.root.bip, 0u);
    EXPECT_EQ(settings.root.askIfExists, 1u);
    EXPECT_FALSE(settings.root.pathLaunch.empty());
    onModal = [](QDialog& d) {
        EXPECT_FALSE(control<QCheckBox>(&d, 1039)->isChecked());
        EXPECT_EQ(control<QLabel>(&d, 233)->text().toStdString(), "Tramorine settings");
        control<QCheckBox>(&d, 1041)->setChecked(false);
        control<QCheckBox>(&d, 1335)->setChecked(true);
        control<QLineEdit>(&d, 1137)->clear();
        control<QLineEdit>(&d, 1136)->setText("/saved/here");
        d.accept();
        return d.result();
    };
    window->command(ui::kCmdSettings);
    EXPECT_EQ(settings.root.bip, 1u);
    EXPECT_EQ(settings.root.askIfExists, 0u);
    EXPECT_EQ(settings.root.pathLaunch, "");
    EXPECT_EQ(settings.root.pathSave, "/saved/here");
    EXPECT_EQ(modalIds, (std::vector<std::string>{"id103", "id103"}));
}

TEST_F(WindowTest, ExitConfirmationSavesAsItOpens) {
    open();
    onModal = [](QDialog& d) {
        d.reject();
        return d.result();
    };
    window->command(ui::kCmdExit);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(window->isVisible());
    onModal = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    bool closed = false;
    QObject::connect(window.get(), &ui::MainDialog::closed, [&] { closed = true; });
    window->command(ui::kCmdExit);
    EXPECT_EQ(saves, 3);  // the confirmation, then the close command
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(modalIds, (std::vector<std::string>{"id276", "id276"}));
}

TEST_F(WindowTest, CloseBoxAndEscapeSaveAndClose) {
    open();
    bool closed = false;
    QObject::connect(window.get(), &ui::MainDialog::closed, [&] { closed = true; });
    window->close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(saves, 1);
    open();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(browser().fileList(), &escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(modalIds.empty());  // nothing was selected: no question
}

TEST_F(WindowTest, EscapeWithFilesSelectedAsksAsExitDoes) {
    open();
    window->dropPaths({"/p/a.bmp"});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    for (QWidget* where : {static_cast<QWidget*>(browser().fileList()), static_cast<QWidget*>(window.get())}) {
        modalIds.clear();
        onModal = [](QDialog& d) {
            d.reject();
            return d.result();
        };
        QApplication::sendEvent(where, &escape);
        EXPECT_EQ(modalIds, std::vector<std::string>{"id276"});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(batch.selection.count(), 1);
    }
    onModal = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    QApplication::sendEvent(window.get(), &escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, KeysOfABatchNeverReachTheWindowAfterIt) {
    open();
    window->dropPaths({"/p/a.bmp"});
    // Escape pressed twice while the batch runs: one stops it, the other arrives after
    // the last look at the keyboard.
    onBatch = [this](BatchHost& host) {
        QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        EXPECT_EQ(host.pollKey(), KeyPress::Escape);
        QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return 0;
    };
    window->command(ui::kCmdConvert);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(modalIds.empty());
}

TEST_F(WindowTest, AboutShowsTheSystemVersion) {
    open();
    onModal = [](QDialog& d) {
        EXPECT_EQ(control<QLabel>(&d, 1291)->text().left(6).toStdString(), "Linux ");
        EXPECT_NE(control<QLabel>(&d, 202)->text().indexOf("Release 1.62"), -1);
        d.accept();
        return d.result();
    };
    window->command(ui::kCmdAbout);
    EXPECT_EQ(modalIds, std::vector<std::string>{"id104"});
}

TEST_F(WindowTest, F1OpensTheHelpAtTheControlsContext) {
    settings.helpPath = (root() / "help" / "index.html").string();
    std::vector<std::string> urls;
    help::set_url_opener([&](const std::string& u) {
        urls.push_back(u);
        return true;
    });
    open();
    window->activateWindow();
    targets().setFocus();
    ASSERT_TRUE(wait_until([&] { return QApplication::focusWidget() == &targets(); }));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QKeyEvent f1Up(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&targets(), &f1);
    QApplication::sendEvent(&targets(), &f1Up);
    window->command(ui::kCmdHelp);
    // The browser's file lists (either view) and the selection list answer F1 too.
    for (QWidget* w : {static_cast<QWidget*>(browser().fileList()),
                       static_cast<QWidget*>(browser().findChild<QTreeView*>(QStringLiteral("treeView"))),
                       static_cast<QWidget*>(window->selectionList())}) {
        ASSERT_NE(w, nullptr);
        QApplication::sendEvent(w, &f1);
    }
    help::set_url_opener({});
    ASSERT_EQ(urls.size(), 5u);
    EXPECT_NE(urls[0].find("#ctx700"), std::string::npos);
    EXPECT_NE(urls[1].find("index.html"), std::string::npos);
    EXPECT_NE(urls[2].find("#ctx703"), std::string::npos);
    EXPECT_NE(urls[3].find("#ctx703"), std::string::npos);
    EXPECT_NE(urls[4].find("#ctx709"), std::string::npos);
}

TEST_F(WindowTest, HighlightingAFileFillsThePreviewPaneThatMiscHides) {
    preview::set_preview_program(QStringLiteral(TM_BIN_DIR "/tramorine-preview"));
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(src("pic.bmp"))));
    open();
    ASSERT_TRUE(waitListed(1));
    ui::PreviewPane* pane = window->previewPane();
    ASSERT_TRUE(pane->isVisible());
    QAbstractItemView* view = browser().fileView();
    view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
    ASSERT_TRUE(wait_until([&] { return pane->detailsText().contains(QString::fromUtf8("40 \u00d7 30 pixels")); }))
        << pane->detailsText().toStdString();
    EXPECT_TRUE(pane->detailsText().startsWith("BMP - Windows Bitmap"));
    const QImage shown = pane->picture();
    ASSERT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(QColor(shown.pixel(20, 15)), QColor(Qt::red));
    EXPECT_FALSE(pane->playButton()->isVisible());
    // A sound shows its waveform and a button that plays it with the desktop's player.
    {
        const std::string wav = src("tone.wav");
        std::ofstream out(wav, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t frames = 8000;
        out.write("RIFF", 4);
        u32(36 + frames * 2);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(frames * 2);
        for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i % 40) * 800));
    }
    pane->showFile(QString::fromStdString(src("tone.wav")));
    ASSERT_TRUE(wait_until([&] { return pane->playButton()->isVisible(); }));
    pane->playButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{src("tone.wav")});
    pane->showFile(QString::fromStdString(src("pic.bmp")));
    ASSERT_TRUE(wait_until([&] { return !pane->picture().isNull(); }));
    EXPECT_FALSE(pane->playButton()->isVisible());

    // A source type that no longer lists the file takes it out of the preview.
    pickSourceType(20);
    EXPECT_TRUE(pane->picture().isNull());
    EXPECT_TRUE(pane->detailsText().isEmpty()) << pane->detailsText().toStdString();

    // Misc > Show preview hides the pane and keeps the choice in the Settings.
    QAction* item = window->action(ui::kCmdShowPreview);
    ASSERT_TRUE(item->isCheckable() && item->isChecked());
    item->trigger();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(settings.root.preview, 0u);
    window.reset();
    open();
    EXPECT_FALSE(window->previewPane()->isVisible());
    EXPECT_FALSE(window->action(ui::kCmdShowPreview)->isChecked());
}

}  // namespace
}  // namespace tram::test

namespace tram::test {
namespace {

TEST_F(WindowTest, BrowserColumnsFitTheirContentAndEnterLeavesNoCompleterList) {
    make("inner/a picture with a long name.bmp");
    open();
    ASSERT_TRUE(waitListed(1));
    browser().setViewMode(QFileDialog::Detail);
    auto* tree = browser().findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    // A folder typed into the field with Enter is entered, and the completer's list goes.
    QLineEdit* field = browser().nameField();
    field->setText(QStringLiteral("inner"));
    field->completer()->complete();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(browser().folder(), src("inner"));
    EXPECT_FALSE(field->completer()->popup()->isVisible());
    ASSERT_TRUE(waitListed(1));
    // Every column of the loaded folder is wider than the texts it shows (the name, size,
    // type and date of the file).
    ASSERT_TRUE(wait_until(
        [&] {
            QAbstractItemModel* m = tree->model();
            const QModelIndex folder = tree->rootIndex();
            if (m->rowCount(folder) != 1) return false;
            for (int column = 0; column < tree->header()->count(); ++column) {
                const QString text = m->index(0, column, folder).data().toString();
                if (text.isEmpty() || tree->columnWidth(column) <= tree->fontMetrics().horizontalAdvance(text))
                    return false;
            }
            return true;
        },
        5000));
}

}  // namespace
}  // namespace tram::test
