#include "mainwindow/window_host.h"

#include <QTimer>

#include <sys/stat.h>

#include "mainwindow/batch_dialogs.h"
#include "mainwindow/batch_report.h"
#include "mainwindow/busy_scope.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/modal.h"
#include "mainwindow/selection_model.h"
#include "options/options.h"
#include "platform/prompter.h"

namespace tram::ui {
namespace {

PromptIcon prompt_icon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Information:
            return PromptIcon::Information;
        case BoxIcon::Warning:
            return PromptIcon::Warning;
        case BoxIcon::Error:
            return PromptIcon::Error;
        case BoxIcon::Question:
            return PromptIcon::Question;
        case BoxIcon::None:
            break;
    }
    return PromptIcon::None;
}

PromptButtons prompt_buttons(BoxButtons b) {
    switch (b) {
        case BoxButtons::OkCancel:
            return PromptButtons::OkCancel;
        case BoxButtons::YesNo:
        case BoxButtons::SkipOrStop:
            return PromptButtons::YesNo;
        case BoxButtons::Ok:
            break;
    }
    return PromptButtons::Ok;
}

BoxAnswer box_answer(PromptAnswer a) {
    switch (a) {
        case PromptAnswer::Cancel:
            return BoxAnswer::Cancel;
        case PromptAnswer::Yes:
            return BoxAnswer::Yes;
        case PromptAnswer::No:
            return BoxAnswer::No;
        case PromptAnswer::Ok:
            break;
    }
    return BoxAnswer::Ok;
}

}  // namespace

options::OptionsContext options_context(WindowContext& context) {
    return options::OptionsContext{context.settings,         context.session, context.batch.targetCode,
                                   context.batch.epsVariant, nullptr,         {}};
}

WindowHost::WindowHost(MainDialog& window, WindowContext& context) : window_(window), context_(context) {}

WindowHost::~WindowHost() = default;

BoxAnswer WindowHost::message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner owner) {
    QWidget* parent = (owner == BoxOwner::Progress && progress_) ? static_cast<QWidget*>(progress_.get())
                                                                 : static_cast<QWidget*>(&window_);
    if (buttons == BoxButtons::SkipOrStop) {
        if (skipUnreadable_) return BoxAnswer::Yes;
        UnreadableDialog dialog(text, parent);
        const int choice = run_modal(dialog);
        if (choice == UnreadableDialog::kSkipAll) skipUnreadable_ = true;
        return choice == UnreadableDialog::kStop ? BoxAnswer::No : BoxAnswer::Yes;
    }
    return box_answer(prompter().ask(parent, text, prompt_icon(icon), prompt_buttons(buttons)));
}

ExistsChoice WindowHost::askIfExists(const std::string& target, const std::string& source) {
    if (existsForAll_) return {*existsForAll_, {}};
    FileExistsDialog dialog(target, source, &window_);
    if (run_modal(dialog) != 1) return {ExistsAction::Cancel, {}};
    if (dialog.forAll()) existsForAll_ = dialog.choice().action;
    return dialog.choice();
}

std::optional<std::string> WindowHost::askSingleTargetName() {
    SingleTargetDialog dialog(&window_);
    if (run_modal(dialog) != 1) return std::nullopt;
    return dialog.name();
}

std::optional<WmfSize> WindowHost::askWmfSize(const WmfSize& natural) {
    // The prompt starts from the metafile's own size.
    context_.session.wmfWidth = static_cast<unsigned>(natural.width);
    context_.session.wmfHeight = static_cast<unsigned>(natural.height);
    auto options = options_context(context_);
    if (options::run_options_dialog(options::kWmfDialog, 0, options, &window_) != 1) return std::nullopt;
    return WmfSize{static_cast<int>(context_.session.wmfWidth), static_cast<int>(context_.session.wmfHeight)};
}

ProgressDialog& WindowHost::createProgress(ProgressBars bars, int count) {
    progress_.reset();
    delete retired_.data();
    progress_ = std::make_unique<WindowProgress>(bars, count, &window_);
    progress_->show();
    progress_->raise();
    progress_->repaint();
    return *progress_;
}

ProgressDialog* WindowHost::progress() { return progress_.get(); }

void WindowHost::closeProgress() { progress_.reset(); }

void WindowHost::retireProgress(int ms) {
    if (!progress_) return;
    progress_->command(kCmdFileProgress, 100);
    delete retired_.data();
    retired_ = progress_.release();
    QTimer::singleShot(ms, retired_.data(), &QObject::deleteLater);
}

KeyPress WindowHost::pollKey() {
    BusyScope* busy = BusyScope::current();
    if (!busy) return KeyPress::None;
    const auto key = busy->take_key();
    if (!key) return KeyPress::None;
    // A key stops a batch only when the user says so: a long batch is not lost to a slip.
    QWidget* owner = progress_ ? static_cast<QWidget*>(progress_.get()) : static_cast<QWidget*>(&window_);
    if (prompter().ask(owner, "Stop after the current files?", PromptIcon::Question, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return KeyPress::None;
    stopped_ = true;
    return *key == Qt::Key_Escape ? KeyPress::Escape : KeyPress::Other;
}

void WindowHost::startBatch(int count) {
    existsForAll_.reset();
    skipUnreadable_ = false;
    outcomes_.clear();
    selected_ = count;
    stopped_ = false;
    // The time left follows the bytes done: one large file among small ones weighs more.
    sizes_.clear();
    totalBytes_ = doneBytes_ = 0;
    if (count > 1) {
        sizes_.reserve(context_.batch.selection.paths.size());
        for (const auto& path : context_.batch.selection.paths) {
            struct stat st {};
            const unsigned long long size =
                ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
            sizes_[path] = size + 1;  // an empty file still takes its turn
            totalBytes_ += size + 1;
        }
    }
    clock_.start();
    delete report_.data();
}

BatchReportDialog* WindowHost::report() const { return report_.data(); }

void WindowHost::fileDone(const FileOutcome& outcome) {
    outcomes_.push_back(outcome);
    if (const auto it = sizes_.find(outcome.source); it != sizes_.end()) doneBytes_ += it->second;
    if (progress_ && clock_.isValid()) {
        const double elapsed = static_cast<double>(clock_.elapsed()) / 1000.0;
        progress_->setTimes(elapsed, time_left(elapsed, doneBytes_, totalBytes_));
    }
}

void WindowHost::showReport(const std::string& targetFolder) {
    delete report_.data();
    const double seconds = clock_.isValid() ? static_cast<double>(clock_.elapsed()) / 1000.0 : 0.0;
    const BatchReport r = make_report(outcomes_, selected_, stopped_, seconds);
    report_ = new BatchReportDialog(r, targetFolder, &window_);
    report_->setAttribute(Qt::WA_DeleteOnClose);
    report_->show();
    report_->raise();
    report_->activateWindow();
}

TargetListState WindowHost::targetList() const { return context_.batch.targetList; }

void WindowHost::selectionCleared() {
    if (!watching_) window_.selectionLines().clear();
}

void WindowHost::continueBatch(int count) {
    selected_ += count;
    stopped_ = false;
    if (!clock_.isValid()) clock_.start();
}

void WindowHost::repaintMain() {
    window_.repaint();
    if (BusyScope::current()) BusyScope::pump();
}

}  // namespace tram::ui
