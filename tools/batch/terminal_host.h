#pragma once
// The BatchHost of tramorine-batch: messages and outcome lines on the terminal, questions
// answered by the command line or asked on a terminal, a text progress bar on standard
// error when it is a terminal, Ctrl-C as the key that stops the batch between files.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli_options.h"
#include "convert/batch_host.h"

namespace tram::cli {

class TerminalHost : public BatchHost {
public:
    TerminalHost(const Options& options, TargetListState list, std::FILE* out, std::FILE* err,
                 bool interactive, bool progressBar);
    ~TerminalHost() override;

    BoxAnswer message(const std::string& text, BoxIcon icon, BoxButtons buttons,
                      BoxOwner owner = BoxOwner::Main) override;
    ExistsChoice askIfExists(const std::string& target) override;
    std::optional<std::string> askSingleTargetName() override;
    std::optional<WmfSize> askWmfSize(const WmfSize& natural) override;
    WmfSize emfSize(const WmfSize& natural) override;
    ProgressDialog& createProgress(ProgressBars bars, int count) override;
    ProgressDialog* progress() override;
    void closeProgress() override;
    KeyPress pollKey() override;
    TargetListState targetList() const override { return list_; }
    void fileDone(const FileOutcome& outcome) override;
    // Collects the files of every batch of the run; printSummary() prints them once.
    void summary(const std::vector<FileOutcome>& files) override;

    // The run converts one batch per source type, each with its own TargetList.
    void setTargetList(TargetListState list) { list_ = std::move(list); }
    // A file left out before any batch (no such target for its type).
    void notConverted(const std::string& source, const std::string& reason);
    void printSummary();

    // Where the answers of a terminal are read (standard input unless a test says).
    void setInput(std::FILE* in) { in_ = in; }

    // Catches SIGINT, SIGTERM and SIGHUP for the life of the host: the first asks the batch
    // to stop (and kills a running child), a second of the same ends the program.
    static void installInterruptHandler();
    // The signal that first asked the run to stop (0: none), for its exit status.
    static int stopSignal();

private:
    std::string ask(const std::string& question);  // one line from the terminal
    void clearBar();

    class Bar;
    const Options& options_;
    TargetListState list_;
    std::FILE* out_;
    std::FILE* err_;
    bool interactive_;
    bool progressBar_;
    std::unique_ptr<Bar> bar_;
    std::vector<FileOutcome> listed_;  // not written or written with warnings, in order
    std::FILE* in_ = stdin;
    std::optional<ExistsAction> existsForAll_;  // "erase all" or "skip all", for the whole run
};

}  // namespace tram::cli
