#pragma once
// The BatchHost of tramorine-batch. Standard output takes what a script reads: one line per
// file written or skipped. Standard error takes the rest: questions, the progress line,
// warnings, files not written and the summary. Questions are answered by the command line
// or asked on a terminal; Ctrl-C is the key that stops the batch between files.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.h"
#include "convert/batch/batch_host.h"
#include "progress_line.h"

namespace tram::cli {

class TerminalHost : public BatchHost {
public:
    // onTerminal: err is a terminal (the progress line is redrawn in place there).
    TerminalHost(const Options& options, TargetListState list, std::FILE* out, std::FILE* err, bool interactive,
                 bool onTerminal);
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
    // Every file has its own line: the summary adds nothing.
    void summary(const std::vector<FileOutcome>&) override {}

    // The whole run, before its first batch: the progress counts these files and bytes.
    void startRun(const std::vector<std::string>& sources);
    // The run converts one batch per source type, each with its own TargetList; sources are
    // the batch's (a single target stands for all of them).
    void setBatch(TargetListState list, const std::vector<std::string>& sources);
    // A file left out before any batch (no such target for its type).
    void notConverted(const std::string& source, const std::string& reason);
    // A note on standard error ("tramorine-batch: text"), kept off the progress line.
    void note(const std::string& text);

    // Where the answers of a terminal are read (standard input unless a test says).
    void setInput(std::FILE* in) { in_ = in; }

    // Catches SIGINT, SIGTERM and SIGHUP for the life of the host: the first asks the batch
    // to stop (and kills a running child), a second of the same ends the program.
    static void installInterruptHandler();
    // The signal that first asked the run to stop (0: none), for its exit status.
    static int stopSignal();

private:
    enum class ProgressMode { Off, InPlace, PerFile };

    std::string ask(const std::string& question);  // one line from the terminal
    void printOutcome(const FileOutcome& outcome);
    void clearLine();
    void drawProgress(bool force);
    std::uint64_t sizeOf(const std::string& path);

    class Bar;
    friend class Bar;
    const Options& options_;
    TargetListState list_;
    std::FILE* out_;
    std::FILE* err_;
    bool interactive_;
    ProgressMode progressMode_;
    std::unique_ptr<Bar> bar_;
    std::optional<ProgressLine> line_;
    bool lineShown_ = false;
    std::string current_;  // the file the progress names
    std::string drawn_;    // the line as it stands on the terminal
    std::vector<std::string> batch_;
    std::map<std::string, std::uint64_t> sizes_;
    std::FILE* in_ = stdin;
    std::optional<ExistsAction> existsForAll_;  // "erase all" or "skip all", for the whole run
    bool skipUnreadable_ = false;               // "skip all unreadable", for the whole run
};

}  // namespace tram::cli
