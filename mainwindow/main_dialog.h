#pragma once
// The MainDialog: the embedded browser, the program's own part (target type and folder,
// Convert, the selection list and its count), the menu, the two toolbars, tooltips and
// context help. Every command goes through command(id) and its one dispatch table.
#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "convert/batch/batch_host.h"
#include "convert/batch/batch_state.h"
#include "mainwindow/button_rules.h"
#include "mainwindow/selection.h"
#include "convert/batch/session_options.h"
#include "settings/settings.h"

class QAction;
class QDropEvent;
class QComboBox;
class QLabel;
class QMenu;
class QLineEdit;
class QListView;
class QTimer;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tram {
class BusyScope;
class FolderWatch;
class TreeWalk;
struct Preset;
}  // namespace tram

namespace tram::ui {

class BatchPanel;
class Browser;
class SelectionModel;
class PreviewPane;
class WindowHost;

// Everything the window works on; it lives for the whole run.
struct WindowContext {
    Settings& settings;
    BatchState& batch;
    SessionOptions& session;
    std::function<void()> saveSettings;  // the Settings store's save (errors are not shown)
};

class MainDialog : public QMainWindow, private SelectionSink {
    Q_OBJECT
public:
    explicit MainDialog(WindowContext context, QWidget* parent = nullptr);
    ~MainDialog() override;

    // Runs one command (menu, toolbar, control); ids outside the table are ignored.
    void command(int id);
    // The member that runs command id, nullptr for an id outside the table.
    using Handler = void (MainDialog::*)();
    static Handler handler(int id);

    // The tooltip of a toolbar command ("" when it has none).
    static std::string tooltip(int commandId);
    // The help context of a control (0 when it has none).
    static int helpContext(int controlId);

    // Replaceable openers (tests): an option dialog by template, the batch driver.
    using OptionsOpener = std::function<int(int dialogId, int parameter)>;
    void setOptionsOpener(OptionsOpener opener) { optionsOpener_ = std::move(opener); }
    using BatchRunner =
        std::function<int(BatchHost& host, const std::string& singleTargetName, const std::string& targetFolder)>;
    void setBatchRunner(BatchRunner runner) { batchRunner_ = std::move(runner); }

    Browser* browser() const { return browser_; }
    PreviewPane* previewPane() const { return preview_; }
    QComboBox* targetList() const { return targets_; }
    QLineEdit* targetFolder() const { return folder_; }
    QListView* selectionList() const { return list_; }
    SelectionModel& selectionLines() const { return *lines_; }
    QLabel* countLabel() const { return count_; }
    QLabel* statusText() const { return status_; }
    QPushButton* stopButton() const { return stop_; }
    // A folder walk is running (it ends by itself, on Escape or on Stop).
    bool walking() const { return walk_ != nullptr; }
    QPushButton* convertButton() const { return convert_; }
    // The preset, naming pattern and size target under the target.
    BatchPanel* batchPanel() const { return batchPanel_; }
    // A watched folder: its files are converted as they settle, until Stop.
    bool watching() const { return watch_ != nullptr; }
    void startWatch(const std::string& folder);
    void stopWatch();
    // Looks at the watched folder now (the timer does it four times a second).
    void takeWatched();
    QPushButton* watchStopButton() const { return watchStop_; }
    QToolBar* mainToolbar() const { return mainBar_; }
    QToolBar* helpToolbar() const { return helpBar_; }
    QAction* action(int commandId) const;
    QToolButton* toolButton(int commandId) const;
    Selection& selection() { return selection_; }
    // The selection list's menu (built afresh for each opening; tests trigger its actions).
    QMenu* selectionMenuFor();
    TargetKind targetKind() const { return kind_; }
    ToolbarState toolbarState() const;
    WindowHost& host();

    // Adds paths as dropped on the selection list, then shows the count.
    void dropPaths(const std::vector<std::string>& paths);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CommandRow {
        int id;
        Handler run;
    };
    static const CommandRow kCommands[];

    void buildMenu();
    void buildToolbars();
    void buildCentral();
    void sizeToFont();
    void fillTargetList(TargetKind kind);
    void setToolbarState(const ToolbarState& state);
    void syncTargetListState();
    void sourceTypeChanged(int index);
    void filesChosen();
    // F1: the section of from (else the focused control, else the one under the mouse).
    void contextHelp(QWidget* from = nullptr);
    void showCount();
    // Escape and the browser's leave: the Exit question when files are selected.
    void leave();
    void takeWalkResults();
    // The selection list's own editing: removal and its undo, moves, sorting, the menu.
    std::vector<int> highlightedRows() const;
    void removeHighlighted();
    void undoRemoval();
    void moveHighlighted(int delta);
    void sortSelection(int key);
    void selectionMenu(const QPoint& at);
    bool selectionKey(QKeyEvent* event);
    bool selectionDrop(QDropEvent* event);
    void stopWalk();
    void endWalk();

    // Commands.
    void cmdClose();
    void cmdAbout();
    void cmdExit();
    void cmdConfigure();
    void cmdActions();
    void cmdSettings();
    void cmdHelp();
    void cmdSelectAll();
    void cmdCancelSelection();
    void cmdOnline();
    void cmdSelectTree();
    void cmdFormats();
    void cmdShowPreview();
    void cmdSoundOps();    // menu_extras.cpp
    void cmdOpenFolder();  // menu_extras.cpp
    void cmdConvert();
    void cmdDefaultTarget();
    void cmdDefaultSource();
    void cmdDefaultLaunch();
    void cmdDefaultSave();
    void cmdNothing() {}
    void cmdDisplay();
    void cmdSourceOptions();
    void cmdTargetChanged();
    void rememberTarget();
    void cmdBrowseTarget();
    void cmdWatchFolder();
    void applyPreset(const Preset& preset);
    void askPresetName();

    // Convert, step by step.
    bool takeBrowserSelection();
    bool prepareTargetFolder(const std::string& folder);
    void finishBatch();

    // SelectionSink
    void add_line(const std::string& path) override;
    void remove_lines(const std::unordered_set<std::string>& paths) override;
    void clear_lines() override;
    void restore_lines() override;
    void show_count(int count) override;
    QWidget* owner() override { return this; }

    WindowContext ctx_;
    Selection selection_;
    std::unique_ptr<WindowHost> host_;
    OptionsOpener optionsOpener_;
    BatchRunner batchRunner_;

    Browser* browser_ = nullptr;
    PreviewPane* preview_ = nullptr;
    QComboBox* targets_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QToolButton* browse_ = nullptr;
    QPushButton* convert_ = nullptr;
    QListView* list_ = nullptr;
    SelectionModel* lines_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* actionsSummary_ = nullptr;  // the chain of picture operations
    QLabel* status_ = nullptr;
    QPushButton* stop_ = nullptr;
    std::unique_ptr<TreeWalk> walk_;
    QTimer* walkTimer_ = nullptr;
    BatchPanel* batchPanel_ = nullptr;
    std::unique_ptr<FolderWatch> watch_;
    QTimer* watchTimer_ = nullptr;
    QLabel* watchStatus_ = nullptr;
    QPushButton* watchStop_ = nullptr;
    std::string watchTarget_;
    int watchCount_ = 0;
    bool takingWatch_ = false;
    bool takingWalk_ = false;
    QToolBar* mainBar_ = nullptr;
    QToolBar* helpBar_ = nullptr;
    std::map<int, QAction*> actions_;
    TargetKind kind_ = TargetKind::None;
    BusyScope* busy_ = nullptr;
    bool running_ = false;
    // The single-target button as the user last set it, by target (kind, position): a
    // change of target or source type does not undo it.
    std::map<std::pair<int, int>, bool> singleByTarget_;
};

}  // namespace tram::ui
