#pragma once
// The window's side of a batch: message boxes over the MainDialog, the file-exists,
// single-target-name and WMF size dialogs, the ProgressDialog as a Qt dialog, and the key
// poll between files (keys queued by the busy scope of the Convert command).
#include <QElapsedTimer>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "convert/batch/batch_host.h"
#include "options/options.h"

namespace tram::ui {

class MainDialog;
class WindowProgress;
class BatchReportDialog;
struct WindowContext;

// What the option dialogs edit, from the window's context.
options::OptionsContext options_context(WindowContext& context);

class WindowHost : public BatchHost {
public:
    WindowHost(MainDialog& window, WindowContext& context);
    ~WindowHost() override;

    BoxAnswer message(const std::string& text, BoxIcon icon, BoxButtons buttons,
                      BoxOwner owner = BoxOwner::Main) override;
    ExistsChoice askIfExists(const std::string& target) override { return askIfExists(target, {}); }
    ExistsChoice askIfExists(const std::string& target, const std::string& source) override;
    std::optional<std::string> askSingleTargetName() override;
    std::optional<WmfSize> askWmfSize(const WmfSize& natural) override;
    ProgressDialog& createProgress(ProgressBars bars, int count) override;
    ProgressDialog* progress() override;
    void closeProgress() override;
    // The end of the Convert command: the ProgressDialog shows its full bar for ms, then
    // closes by itself; the window is free at once (a new batch closes it earlier).
    void retireProgress(int ms);
    KeyPress pollKey() override;
    TargetListState targetList() const override;
    void selectionCleared() override;
    void repaintMain() override;
    void fileDone(const FileOutcome& outcome) override;
    // The files not written are told by the report at the end (showReport).
    void summary(const std::vector<FileOutcome>&) override {}

    // A new batch of count files: the file-exists dialog asks again, the outcomes and the
    // clock start afresh, an earlier report goes.
    void startBatch(int count);
    // A watched folder's next files: the outcomes so far stay (the report grows by one
    // entry per file) and the window's selection list is left alone.
    void continueBatch(int count);
    void setWatching(bool on) { watching_ = on; }
    // What became of the files so far, in selection order.
    const std::vector<FileOutcome>& outcomes() const { return outcomes_; }
    // The user answered Yes to "Stop after the current files?".
    bool stopped() const { return stopped_; }
    // The end-of-batch report, beside the window (it holds nothing up).
    void showReport(const std::string& targetFolder);
    BatchReportDialog* report() const;

private:
    MainDialog& window_;
    WindowContext& context_;
    std::unique_ptr<WindowProgress> progress_;
    QPointer<WindowProgress> retired_;          // still in sight after its batch
    std::optional<ExistsAction> existsForAll_;  // "Erase all" or "Skip all" was answered
    bool skipUnreadable_ = false;               // "Skip all unreadable files" was answered
    std::vector<FileOutcome> outcomes_;
    int selected_ = 0;
    bool stopped_ = false;
    bool watching_ = false;
    QElapsedTimer clock_;
    QPointer<BatchReportDialog> report_;
    // Bytes of the selection's files, for the time left.
    std::unordered_map<std::string, unsigned long long> sizes_;
    unsigned long long totalBytes_ = 0, doneBytes_ = 0;
};

}  // namespace tram::ui
