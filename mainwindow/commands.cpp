// The commands of the MainDialog (the dispatch table is in main_dialog.cpp).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "catalogue/format_lists.h"
#include "catalogue/catalogue.h"
#include "convert/batch/batch_session.h"
#include "convert/batch/driver.h"
#include "convert/batch/folder_watch.h"
#include "settings/settings_store.h"
#include "companions/common/paths.h"
#include "formatslist/formats_dialog.h"
#include "mainwindow/actions_dialog.h"
#include "mainwindow/aux_dialogs.h"
#include "mainwindow/batch_panel.h"
#include "mainwindow/batch_dialogs.h"
#include "mainwindow/browser.h"
#include "mainwindow/busy_scope.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/file_field.h"
#include "mainwindow/folder_walk.h"
#include "mainwindow/selection_model.h"
#include "mainwindow/button_rules.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/modal.h"
#include "mainwindow/preview_pane.h"
#include "mainwindow/window_host.h"
#include "options/options.h"
#include "operations/switches.h"
#include "platform/desktop.h"
#include "platform/prompter.h"
#include "resources/help/help.h"

namespace fs = std::filesystem;

namespace tram::ui {
namespace {

constexpr int kPathLimit = 259;

bool pressed_and_enabled(const QAction* a) { return a && a->isEnabled() && a->isChecked(); }

void tell_error(QWidget* owner, const std::string& text) { prompter().tell(owner, text, PromptIcon::Error); }

}  // namespace

void MainDialog::cmdClose() { close(); }  // closeEvent saves

void MainDialog::cmdAbout() {
    AboutDialog dialog(this);
    run_modal(dialog);
}

void MainDialog::cmdExit() {
    ExitDialog dialog(ctx_.saveSettings, this);
    if (run_modal(dialog) != 0) {
        running_ = false;
        command(kCmdClose);
    }
}

void MainDialog::cmdConfigure() {
    const auto choice = options::dialog_for_target(kind_, targets_->currentIndex(), browser_->sourceType());
    if (!choice.dialogId) return;
    if (optionsOpener_) {
        optionsOpener_(choice.dialogId, choice.parameter);
        return;
    }
    auto options = options_context(ctx_);
    options::run_options_dialog(choice.dialogId, choice.parameter, options, this);
}

void MainDialog::cmdActions() {
    ActionsDialog dialog(ctx_.batch.actions, this);
    if (run_modal(dialog) == QDialog::Accepted) {
        ctx_.batch.actions = dialog.steps();
        actionsSummary_->setText(chain_summary(ctx_.batch.actions));
    }
}

void MainDialog::cmdSourceOptions() {
    // HPGL sources have their drawing options, camera raw sources their developing.
    const bool camera = browser_->sourceType() + 1 == kCameraRawSourceFilter;
    const int dialog = camera ? options::kModernDialog : options::kHpglDialog, parameter = camera ? 5 : 0;
    if (optionsOpener_) {
        optionsOpener_(dialog, parameter);
        return;
    }
    auto options = options_context(ctx_);
    options::run_options_dialog(dialog, parameter, options, this);
}

void MainDialog::cmdShowPreview() {
    const bool show = ctx_.settings.root.preview == 0;
    ctx_.settings.root.preview = show ? 1 : 0;
    action(kCmdShowPreview)->setChecked(show);
    preview_->setVisible(show);
    if (!show) preview_->showFile({});
}

void MainDialog::cmdSettings() {
    SettingsDialog dialog(ctx_.settings, this);
    run_modal(dialog);
}

void MainDialog::cmdHelp() {
    if (!help::open_context(ctx_.settings.helpPath, help::kContents))
        tell_error(this, "The help of Tramorine cannot be opened:\n" + ctx_.settings.helpPath);
}

void MainDialog::cmdOnline() {
    if (!help::open_context(ctx_.settings.helpPath, help::kProduct))
        tell_error(this, "The page of Tramorine cannot be opened.");
}

void MainDialog::cmdFormats() { show_formats_list(this); }

void MainDialog::cmdSelectAll() {
    selection_.add_listed(browser_->folder(), browser_->listedFiles());
    showCount();
}

void MainDialog::cmdSelectTree() {
    const std::string type = browser_->sourceTypeText();
    const WalkKind kind = Selection::walk_kind_for_type(type);
    // The walk runs on a thread of its own; the window keeps working and takes what it
    // found every tenth of a second.
    walk_ = std::make_unique<TreeWalk>(
        browser_->folder(), kind, kind == WalkKind::OnePattern ? Selection::pattern_for_type(type) : std::string());
    status_->setText(QStringLiteral("Searching the subfolders... (Escape stops)"));
    stop_->show();
    walkTimer_->start();
}

void MainDialog::takeWalkResults() {
    // A duplicate's message runs a modal loop in which the timer fires again.
    if (!walk_ || takingWalk_) return;
    takingWalk_ = true;
    const bool ended = walk_->done();  // read first: then everything it found is taken below
    const bool room = selection_.add_found(walk_->take(), walk_->folder());
    takingWalk_ = false;
    if (!walk_) return;  // stopped meanwhile
    if (ended || !room) {
        endWalk();
        return;
    }
    show_count(selection_.count());
    status_->setText(
        QStringLiteral("Searching the subfolders... %1 files selected (Escape stops)").arg(selection_.count()));
}

void MainDialog::stopWalk() {
    if (!walk_ || takingWalk_) return;
    walk_->stop();
    // The files found so far stay selected.
    takingWalk_ = true;
    selection_.add_found(walk_->take(), walk_->folder());
    takingWalk_ = false;
    endWalk();
}

void MainDialog::endWalk() {
    walkTimer_->stop();
    walk_.reset();
    stop_->hide();
    status_->clear();
    show_count(selection_.count());
}

void MainDialog::cmdCancelSelection() {
    std::vector<std::string> highlighted;
    // By ranges: a hundred thousand highlighted lines are a handful of ranges.
    for (const QItemSelectionRange& range : list_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            highlighted.push_back(lines_->line(row).toStdString());
    if (highlighted.empty()) {
        if (selection_.count() == 0) return;
        // Nothing highlighted empties the whole list: asked first, and it can be undone.
        const std::string question = "Remove all " + std::to_string(selection_.count()) + " files from the selection?";
        if (prompter().ask(this, question, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) return;
        highlighted = ctx_.batch.selection.paths;
    }
    selection_.remove(highlighted);
    showCount();
}

void MainDialog::cmdDefaultTarget() {
    if (targets_->currentIndex() < 0) return;
    ctx_.settings.root.formatOut = static_cast<uint32_t>(targets_->currentIndex());
    rememberTarget();
}

// The row chosen is kept by its text for its kind of list, in this run and the next: a
// change of source type or a restart comes back to it.
void MainDialog::rememberTarget() {
    if (targets_->currentIndex() < 0) return;
    ChosenTargets chosen{ctx_.settings.root.lastImageTarget, ctx_.settings.root.lastSoundTarget};
    if (const std::string* text = chosen_for(kind_, chosen)) {
        std::string& stored =
            text == &chosen.image ? ctx_.settings.root.lastImageTarget : ctx_.settings.root.lastSoundTarget;
        stored = targets_->currentText().toStdString();
    }
}

void MainDialog::cmdDefaultSource() {
    ctx_.settings.root.formatIn = static_cast<uint32_t>(std::max(0, browser_->sourceType()));
}

void MainDialog::cmdDefaultLaunch() { ctx_.settings.root.pathLaunch = browser_->folder().substr(0, kPathLimit); }

void MainDialog::cmdDefaultSave() { ctx_.settings.root.pathSave = folder_->text().left(kPathLimit).toStdString(); }

void MainDialog::cmdDisplay() {
    const std::string folder = browser_->folder();
    const std::string field = browser_->fileField();
    const auto names = ui::field_names(field);
    if (folder.empty() || names.empty()) {
        tell_error(this, "Please select a file...");
        return;
    }
    if (ui::is_multiple(field) && names.size() > 1)
        tell_error(this, "You selected several files.\nOnly the first one will be displayed.");
    const std::string& name = names.front();
    const std::string path = name.starts_with('/') ? paths::collapse_separators(name) : paths::join(folder, name);
    if (!desktop::open(path)) tell_error(this, "This file type has no association");
}

void MainDialog::cmdTargetChanged() {
    const int position = targets_->currentIndex();
    rememberTarget();
    setToolbarState(apply_button_rules(RuleEvent::TargetPicked, kind_, position, browser_->sourceType() + 1,
                                       static_cast<int>(ctx_.settings.root.formatOut), toolbarState()));
    if (kind_ == TargetKind::Image) ctx_.batch.epsVariant = false;
    if (kind_ == TargetKind::Text) ctx_.batch.targetCode = target_code(FormatId::TextMac);
}

void MainDialog::cmdBrowseTarget() {
    const std::string chosen = desktop::choose_folder(this, "Target folder:", folder_->text().toStdString());
    if (!chosen.empty()) folder_->setText(QString::fromStdString(chosen));
}

// Convert

bool MainDialog::takeBrowserSelection() {
    const std::string folder = browser_->folder();
    const std::string field = browser_->fileField();
    if (field.empty()) {
        tell_error(this, "You did not select files to convert...");
        return false;
    }
    // These entries have no line and are not compared with one another; a typed name
    // must name an existing file.
    for (const auto& name : ui::field_names(field)) {
        if (ctx_.batch.selection.count() >= kMaxSelected) break;
        const std::string path = name.starts_with('/') ? paths::collapse_separators(name) : paths::join(folder, name);
        if (!is_existing_file(this, path)) continue;
        ctx_.batch.selection.paths.push_back(path);
    }
    return ctx_.batch.selection.count() != 0;
}

bool MainDialog::prepareTargetFolder(const std::string& folder) {
    // The window asks through its host, as tramorine-batch does through its own.
    const FolderCheck check = prepare_target_folder(folder, *host_);
    if (!check.error.empty() && !check.declined) tell_error(this, check.error);
    return check.error.empty();
}

void MainDialog::cmdConvert() {
    ctx_.batch.singleTarget = false;
    ctx_.batch.extractAll = false;

    // Entries taken from the browser have no line: they never outlive this command, so
    // the selection never holds files the list does not show.
    const bool fromBrowser = ctx_.batch.selection.count() == 0;
    if (fromBrowser && !takeBrowserSelection()) return;
    auto dropBrowserEntries = [&] {
        if (fromBrowser) ctx_.batch.selection.paths.clear();
    };

    std::string singleName;
    const int position = targets_->currentIndex();
    if (kind_ == TargetKind::Image && holds_many_sources(position) && pressed_and_enabled(action(kCmdSingleTarget))) {
        const auto name = host_->askSingleTargetName();
        if (!name) {
            dropBrowserEntries();
            return;
        }
        singleName = *name;
        ctx_.batch.singleTarget = true;
    }
    if (pressed_and_enabled(action(kCmdExtractAll))) ctx_.batch.extractAll = true;

    const std::string folderText = folder_->text().left(kPathLimit).toStdString();
    if (folderText.empty()) {
        tell_error(this, "You did not select the target folder...");
        selection_.clear();
        showCount();
        return;
    }
    const std::string folder = paths::collapse_separators(folderText);
    ctx_.settings.root.lastTargetFolder = folderText;  // the next start opens on it
    // The run's naming pattern and size target, refused before anything is asked.
    if (std::string e = batchPanel_->takeChoices(ctx_.session); !e.empty()) {
        tell_error(this, e);
        dropBrowserEntries();
        return;
    }
    if (!prepareTargetFolder(folder)) {
        dropBrowserEntries();
        return;
    }

    // The batch converts in the order the list shows.
    if (!fromBrowser) {
        lines_->flush(true);
        std::vector<std::string> shown;
        shown.reserve(static_cast<std::size_t>(lines_->rowCount()));
        for (const QString& line : lines_->lines()) shown.push_back(line.toStdString());
        selection_.order_as(shown);
    }
    // A naming pattern shows its names, old -> new, before anything is written.
    if (!ctx_.session.namePattern.empty() && !ctx_.batch.singleTarget) {
        BatchState probe = ctx_.batch;
        probe.targetList = host_->targetList();
        probe.session = &ctx_.session;
        NamePlanDialog plan(plan_targets(probe, ctx_.settings, folder), folder, this);
        if (run_modal(plan) != 1) {
            dropBrowserEntries();
            return;
        }
    }
    // The options of the preset in force hold for this batch only.
    std::optional<std::string> before;
    if (std::optional<Preset> preset = batchPanel_->currentPreset(); preset && !preset->options.empty()) {
        before = settings_snapshot(ctx_.settings);
        std::string error;
        if (!apply_preset_options(preset->options, ctx_.settings, &error)) {
            tell_error(this, "The preset " + preset->name + " cannot be used: " + error);
            dropBrowserEntries();
            return;
        }
    }
    const int selected = ctx_.batch.selection.count();
    host_->startBatch(selected);
    {
        BusyScope busy(this);
        busy_ = &busy;
        browser_->holdListing(true);
        BatchSession session(ctx_.settings, *host_);
        if (batchRunner_) {
            batchRunner_(*host_, singleName, folder);
            session.end(ctx_.batch);
        } else {
            session.run(ctx_.batch, singleName, folder);
        }
        browser_->holdListing(false);
        busy_ = nullptr;
    }
    if (before) settings_from_snapshot(*before, ctx_.settings);
    dropBrowserEntries();
    // A batch that ended early keeps the files it did not reach, and only those.
    if (!fromBrowser && ctx_.batch.selection.count() != 0 && !host_->outcomes().empty()) {
        std::vector<std::string> done;
        for (const FileOutcome& o : host_->outcomes()) done.push_back(o.source);
        selection_.remove(done);
    }
    finishBatch();
    if (!host_->outcomes().empty() || host_->stopped()) host_->showReport(folder);
}

void MainDialog::finishBatch() {
    if (ctx_.settings.root.bip) QApplication::beep();
    // The starting folder stays as the user set it (Settings, or the toolbar's button).
    host_->retireProgress(100);
    // Released; SingleTargetButton keeps the enabled state its rules gave it.
    action(kCmdSingleTarget)->setChecked(false);
    singleByTarget_.clear();
    action(kCmdExtractAll)->setChecked(false);
    action(kCmdExtractAll)->setEnabled(true);
    if (ctx_.batch.selection.count() == 0) lines_->clear();
    showCount();
}

// Presets

// The preset's target: its row of the list shown, by text or first word (case ignored).
void MainDialog::applyPreset(const Preset& preset) {
    // The preset's operations become the window's chain, shown under the target type.
    if (!preset.actions.empty()) {
        std::string error;
        if (std::optional<std::vector<std::string>> steps = ops::steps_of_words(preset.actions, &error)) {
            ctx_.batch.actions = std::move(*steps);
            actionsSummary_->setText(chain_summary(ctx_.batch.actions));
        } else {
            tell_error(this, "The operations of the preset " + preset.name + " cannot be used: " + error);
        }
    }
    if (preset.target.empty()) return;
    const QString wanted = QString::fromStdString(preset.target);
    for (int i = 0; i < targets_->count(); ++i) {
        const QString row = targets_->itemText(i);
        if (row.compare(wanted, Qt::CaseInsensitive) == 0 ||
            row.section(QLatin1Char(' '), 0, 0).compare(wanted, Qt::CaseInsensitive) == 0) {
            targets_->setCurrentIndex(i);
            command(kCmdTargetChanged);
            return;
        }
    }
    tell_error(
        this, "The target " + preset.target + " of the preset " + preset.name + " is not in the list for these files.");
}

void MainDialog::askPresetName() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Save as preset"), QStringLiteral("Preset name:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok || name.trimmed().isEmpty()) return;
    std::string error;
    if (!batchPanel_->savePreset(name.trimmed().toStdString(), targets_->currentText().toStdString(), &error))
        tell_error(this, error);
}

// Watch folder

void MainDialog::cmdWatchFolder() {
    if (watch_) {
        stopWatch();
        return;
    }
    const std::string chosen = desktop::choose_folder(this, "Watch folder:", browser_->folder());
    if (!chosen.empty()) startWatch(chosen);
}

void MainDialog::startWatch(const std::string& watched) {
    const std::string folderText = folder_->text().left(kPathLimit).toStdString();
    if (folderText.empty()) {
        tell_error(this, "You did not select the target folder...");
        return;
    }
    if (std::string e = batchPanel_->takeChoices(ctx_.session); !e.empty()) {
        tell_error(this, e);
        return;
    }
    const std::string folder = paths::collapse_separators(folderText);
    if (!prepareTargetFolder(folder)) return;
    watch_ = std::make_unique<FolderWatch>(
        watched, [](const std::string& path) { return source_format_code(path) != kUnlisted; });
    watchTarget_ = folder;
    watchCount_ = 0;
    host_->startBatch(0);
    host_->setWatching(true);
    watchStatus_->setText(QStringLiteral("Watching %1: each new file is converted to %2")
                              .arg(QString::fromStdString(watched), targets_->currentText()));
    watchStatus_->show();
    watchStop_->show();
    action(kCmdWatchFolder)->setText(QStringLiteral("Stop &watching"));
    watchTimer_->start();
}

void MainDialog::stopWatch() {
    if (!watch_) return;
    watchTimer_->stop();
    watch_.reset();
    host_->setWatching(false);
    watchStatus_->hide();
    watchStop_->hide();
    action(kCmdWatchFolder)->setText(QStringLiteral("&Watch folder..."));
    if (!host_->outcomes().empty()) host_->showReport(watchTarget_);
}

void MainDialog::takeWatched() {
    // A batch of the user's own, a walk or a file of the watch still running: later.
    if (!watch_ || takingWatch_ || busy_ || walk_) return;
    std::vector<std::string> ready = watch_->poll();
    if (!watch_->error().empty()) {
        const std::string why = watch_->error();
        stopWatch();
        tell_error(this, why);
        return;
    }
    if (ready.empty()) return;
    takingWatch_ = true;
    // The user's selection waits while the watched files convert.
    const SelectionList kept = ctx_.batch.selection;
    const bool single = ctx_.batch.singleTarget, extract = ctx_.batch.extractAll;
    ctx_.batch.selection = SelectionList{};
    ctx_.batch.selection.paths = ready;
    ctx_.batch.singleTarget = ctx_.batch.extractAll = false;
    const std::size_t before = host_->outcomes().size();
    host_->continueBatch(static_cast<int>(ready.size()));
    ctx_.session.firstNumber = watchCount_ + 1;
    {
        BusyScope busy(this);
        busy_ = &busy;
        BatchSession(ctx_.settings, *host_).run(ctx_.batch, {}, watchTarget_);
        busy_ = nullptr;
    }
    ctx_.session.firstNumber = 1;
    ctx_.batch.selection = kept;
    ctx_.batch.singleTarget = single;
    ctx_.batch.extractAll = extract;
    host_->retireProgress(100);
    // What the watch wrote into the watched folder is never taken as a source.
    for (std::size_t i = before; i < host_->outcomes().size(); ++i)
        for (const std::string& written : host_->outcomes()[i].written) watch_->ignore(written);
    watchCount_ += static_cast<int>(ready.size());
    watchStatus_->setText(QStringLiteral("Watching %1: %2 file(s) converted")
                              .arg(QString::fromStdString(watch_->folder()))
                              .arg(watchCount_));
    // The report grows by one entry per file.
    host_->showReport(watchTarget_);
    takingWatch_ = false;
    if (host_->stopped()) stopWatch();
}

}  // namespace tram::ui

namespace tram::ui {

// The selection list's own editing.

std::vector<int> MainDialog::highlightedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MainDialog::removeHighlighted() {
    if (running_ || walk_) return;
    std::vector<std::string> gone;
    for (const int row : highlightedRows()) gone.push_back(lines_->line(row).toStdString());
    if (gone.empty()) return;
    const int first = highlightedRows().front();
    selection_.remove(gone);
    showCount();
    // The line after the removed ones is current, so that Delete can go on.
    if (lines_->rowCount() > 0) {
        const QModelIndex next = lines_->index(std::min(first, lines_->rowCount() - 1));
        list_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    }
}

void MainDialog::undoRemoval() {
    if (running_ || walk_) return;
    if (selection_.undo_remove()) showCount();
}

void MainDialog::moveHighlighted(int delta) {
    if (running_ || walk_) return;
    lines_->flush(true);
    lines_->moveRows(highlightedRows(), delta);
    const QModelIndex current = list_->currentIndex();
    if (current.isValid()) list_->scrollTo(current);
}

void MainDialog::sortSelection(int key) {
    if (running_ || walk_) return;
    const auto k = static_cast<SortKey>(key);
    // The same key again turns the order round.
    const Qt::SortOrder order =
        lines_->sortKey() == k && lines_->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lines_->sortBy(k, order);
}

bool MainDialog::selectionKey(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && mods == Qt::NoModifier) {
        removeHighlighted();
        return true;
    }
    if (event->matches(QKeySequence::Undo)) {
        undoRemoval();
        return true;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::AltModifier) {
        moveHighlighted(event->key() == Qt::Key_Up ? -1 : 1);
        return true;
    }
    return false;
}

bool MainDialog::selectionDrop(QDropEvent* event) {
    if (running_ || walk_) return true;
    const QPoint at = event->position().toPoint();
    const QModelIndex over = list_->indexAt(at);
    int to = lines_->rowCount();
    if (over.isValid()) {
        const QRect r = list_->visualRect(over);
        to = over.row() + (at.y() > r.center().y() ? 1 : 0);
    }
    lines_->moveRowsTo(highlightedRows(), to);
    // Nothing is removed by the view after the drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

QMenu* MainDialog::selectionMenuFor() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SelectionMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool some = !highlightedRows().empty();
    const bool free = !running_ && !walk_;
    QAction* remove =
        menu->addAction(QStringLiteral("&Remove from the selection"), this, [this] { removeHighlighted(); });
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setEnabled(some && free);
    QAction* undo = menu->addAction(QStringLiteral("&Undo the removal"), this, [this] { undoRemoval(); });
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(selection_.can_undo_remove() && free);
    menu->addSeparator();
    QAction* up = menu->addAction(QStringLiteral("Move &up"), this, [this] { moveHighlighted(-1); });
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    up->setEnabled(some && free);
    QAction* down = menu->addAction(QStringLiteral("Move &down"), this, [this] { moveHighlighted(1); });
    down->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    down->setEnabled(some && free);
    menu->addSeparator();
    struct SortRow {
        SortKey key;
        const char* text;
    };
    static constexpr SortRow kSorts[] = {{SortKey::Name, "Sort by &name"},
                                         {SortKey::Folder, "Sort by &folder"},
                                         {SortKey::Size, "Sort by &size"},
                                         {SortKey::Date, "Sort by da&te"}};
    for (const SortRow& row : kSorts) {
        QString text = QString::fromLatin1(row.text);
        // The key in force shows its direction.
        if (lines_->sortKey() == row.key)
            text += lines_->sortOrder() == Qt::AscendingOrder ? QStringLiteral("  \u25B2") : QStringLiteral("  \u25BC");
        QAction* a = menu->addAction(text, this, [this, key = static_cast<int>(row.key)] { sortSelection(key); });
        a->setObjectName(QStringLiteral("sort%1").arg(static_cast<int>(row.key)));
        a->setEnabled(free && lines_->rowCount() > 1);
    }
    remove->setObjectName(QStringLiteral("remove"));
    undo->setObjectName(QStringLiteral("undo"));
    up->setObjectName(QStringLiteral("moveUp"));
    down->setObjectName(QStringLiteral("moveDown"));
    return menu;
}

void MainDialog::selectionMenu(const QPoint& at) { selectionMenuFor()->popup(list_->viewport()->mapToGlobal(at)); }

}  // namespace tram::ui
