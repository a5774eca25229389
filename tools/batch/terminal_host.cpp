#include "terminal_host.h"

#include "convert/batch/size_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "convert/batch/plain_reason.h"
#include "companions/common/child_process.h"
#include "companions/common/paths.h"
#include "convert/routes/imaging.h"
#include "companions/common/shown_text.h"

namespace tram::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_stopSignal = 0;  // the first stop signal, for the exit status

// Ctrl-C, and a request to end from the system or a closed terminal: the running child is
// killed, the batch stops before the next file and cleans up as after Escape.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_interrupt(int signal) {
    g_interrupted = 1;
    if (!g_stopSignal) g_stopSignal = signal;
    request_child_stop();
    std::signal(signal, SIG_DFL);  // a second one ends the program at once
}

// Every text shown comes from names and libraries: escaped, its lines indented.
std::string indented(const std::string& raw) {
    const std::string text = shown_text(raw, true);
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out += "  ";
    }
    return out;
}

std::string one_line(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// The imaging route's question after a file it cannot read.
// "The file X cannot be read by Tramorine.", maybe its reason, then the question.
bool is_unreadable_question(const std::string& text) {
    static const std::string empty = unreadable_batch_text("");
    static const std::string head = empty.substr(0, empty.find("  ") + 1);
    static const std::string middle = empty.substr(empty.find("  ") + 1, empty.find('\n') - empty.find("  ") - 1);
    static const std::string tail = empty.substr(empty.find('\n'));
    return text.size() > empty.size() && text.compare(0, head.size(), head) == 0 &&
           text.find(middle, head.size()) != std::string::npos &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string file_name(const std::string& path) {
    std::string name = paths::split(path).base + paths::split(path).extension;
    if (name.size() > 40) name = name.substr(0, 37) + "...";
    return name;
}

}  // namespace

// The ProgressDialog on a terminal: it feeds the host's progress line.
class TerminalHost::Bar : public ProgressDialog {
public:
    explicit Bar(ProgressBars bars, TerminalHost& host) : bars_(bars), host_(host) {}

    ProgressBars bars() const override { return bars_; }
    void command(int id, int value) override {
        if (id == kCmdFileProgress) {
            percent_ = value;
            if (host_.line_) host_.line_->setCurrent(host_.sizeOf(text_), std::min(percent_, range_) * 100 / range_);
            host_.drawProgress(false);
        }
    }
    void setText(int control, const std::string& text) override {
        if (control == kCtlProgressText) {
            text_ = text;
            if (!text.empty() && host_.line_) host_.line_->setCurrent(host_.sizeOf(text), 0);
            host_.current_ = text;
            host_.drawProgress(false);
        } else if (control == kCtlProgressCaption)
            caption_ = text;
        else if (control == kCtlProgressFrame)
            frame_ = text;
    }
    std::string text(int control) const override {
        if (control == kCtlProgressText) return text_;
        if (control == kCtlProgressCaption) return caption_;
        if (control == kCtlProgressFrame) return frame_;
        return {};
    }
    void setFileBarRange(int maximum) override { range_ = maximum > 0 ? maximum : 100; }
    void repaint() override { host_.drawProgress(false); }

private:
    ProgressBars bars_;
    TerminalHost& host_;
    int percent_ = 0, range_ = 100;
    std::string text_, caption_, frame_;
};

TerminalHost::TerminalHost(const Options& options, TargetListState list, std::FILE* out, std::FILE* err,
                           bool interactive, bool onTerminal)
    : options_(options), list_(std::move(list)), out_(out), err_(err), interactive_(interactive) {
    if (onTerminal && (options.progress || !options.quiet))
        progressMode_ = ProgressMode::InPlace;
    else if (options.progress)
        progressMode_ = ProgressMode::PerFile;
    else
        progressMode_ = ProgressMode::Off;
}

TerminalHost::~TerminalHost() { clearLine(); }

void TerminalHost::installInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    for (int signal : kStopSignals) sigaction(signal, &sa, nullptr);
}

int TerminalHost::stopSignal() { return g_stopSignal; }

std::uint64_t TerminalHost::sizeOf(const std::string& path) {
    if (auto it = sizes_.find(path); it != sizes_.end()) return it->second;
    struct stat st {};
    const std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    sizes_[path] = size;
    return size;
}

void TerminalHost::startRun(const std::vector<std::string>& sources) {
    std::uint64_t bytes = 0;
    for (const auto& s : sources) bytes += sizeOf(s);
    line_.emplace(static_cast<int>(sources.size()), bytes, ProgressLine::Clock::now());
}

void TerminalHost::setBatch(TargetListState list, const std::vector<std::string>& sources) {
    list_ = std::move(list);
    batch_ = sources;
}

void TerminalHost::clearLine() {
    if (lineShown_) {
        std::fputs("\r\033[K", err_);
        std::fflush(err_);
    }
    lineShown_ = false;
}

void TerminalHost::drawProgress(bool force) {
    if (progressMode_ != ProgressMode::InPlace || !line_) return;
    const auto now = ProgressLine::Clock::now();
    if (!force && !line_->due(now)) return;
    const std::string text = line_->text(now, shown_text(file_name(current_)));
    if (lineShown_ && text == drawn_) return;
    std::fprintf(err_, "\r\033[K%s", text.c_str());
    std::fflush(err_);
    line_->drawn(now);
    drawn_ = text;
    lineShown_ = true;
}

void TerminalHost::note(const std::string& text) {
    clearLine();
    std::fprintf(err_, "tramorine-batch: %s\n", indented(text).c_str());
    std::fflush(err_);
}

std::string TerminalHost::ask(const std::string& question) {
    clearLine();
    std::fprintf(err_, "%s ", shown_text(question, true).c_str());
    std::fflush(err_);
    char line[1024];
    if (!std::fgets(line, sizeof line, in_)) return {};
    std::string answer(line);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

BoxAnswer TerminalHost::message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner) {
    if (buttons != BoxButtons::YesNo && buttons != BoxButtons::SkipOrStop) {
        // An error of a batch comes with the file's outcome, whose line says it.
        if (icon == BoxIcon::Error && !options_.verbose) return BoxAnswer::Ok;
        note((icon == BoxIcon::Warning ? "warning: " : icon == BoxIcon::Error ? "error: " : "") + text);
        return BoxAnswer::Ok;
    }
    if (is_unreadable_question(text)) {
        // An unreadable file never stops a run nobody answers; its own line says it.
        if (options_.answers != Answers::Default || !interactive_ || skipUnreadable_) return BoxAnswer::Yes;
        const std::string question = text.substr(0, text.rfind('\n'));
        for (;;) {
            std::string a = ask("tramorine-batch: " + question +
                                " Go on? [y]es, [n]o (stop the batch), [a]ll: skip every unreadable file");
            if (a == "y" || a == "Y" || a == "yes") return BoxAnswer::Yes;
            if (a == "a" || a == "A" || a == "all") {
                skipUnreadable_ = true;
                return BoxAnswer::Yes;
            }
            if (a == "n" || a == "N" || a == "no" || a.empty()) return BoxAnswer::No;
        }
    }
    if (options_.answers == Answers::Default && interactive_) {
        for (;;) {
            std::string a = ask("tramorine-batch: " + indented(text) + " [y/n]");
            if (a == "y" || a == "Y" || a == "yes") return BoxAnswer::Yes;
            if (a == "n" || a == "N" || a == "no" || a.empty()) return BoxAnswer::No;
        }
    }
    const bool yes = options_.answers != Answers::No;
    if (options_.verbose) note(one_line(text) + " " + (yes ? "yes" : "no"));
    return yes ? BoxAnswer::Yes : BoxAnswer::No;
}

ExistsChoice TerminalHost::askIfExists(const std::string& target) {
    switch (options_.onExists) {
        case OnExists::Overwrite:
            return {ExistsAction::Erase, ""};
        case OnExists::Skip:
            return {ExistsAction::Next, ""};
        case OnExists::Cancel:
            return {ExistsAction::Cancel, ""};
        case OnExists::Newer:
            return {ExistsAction::SkipIfNewer, ""};
        case OnExists::Rename:
            // The renamed target exists as well: keep both files.
            if (paths::base_name(target) == options_.renameTo) return {ExistsAction::Next, ""};
            return {ExistsAction::Rename, options_.renameTo};
        case OnExists::Ask:
        case OnExists::Settings:
            break;
    }
    if (!interactive_) return {ExistsAction::Next, ""};
    if (existsForAll_) return {*existsForAll_, ""};
    for (;;) {
        std::string a =
            ask("The file " + target +
                " already exists. Do you want to: [e]rase it, erase [a]ll, process the "
                "[n]ext file, [s]kip all, [u]pdate (skip all whose target is newer), [r]ename it, [c]ancel?");
        if (a == "e") return {ExistsAction::Erase, ""};
        if (a == "n") return {ExistsAction::Next, ""};
        if (a == "u") {
            existsForAll_ = ExistsAction::SkipIfNewer;
            return {*existsForAll_, ""};
        }
        if (a == "a" || a == "s") {
            existsForAll_ = a == "a" ? ExistsAction::Erase : ExistsAction::Next;
            return {*existsForAll_, ""};
        }
        if (a == "c" || a.empty()) return {ExistsAction::Cancel, ""};
        if (a == "r") {
            std::string name = ask("New name of the target file (without folder and extension):");
            if (name.empty() || name.find('/') != std::string::npos) {
                std::fputs("Please enter the new target file name...\n", err_);
                continue;
            }
            return {ExistsAction::Rename, name};
        }
    }
}

std::optional<std::string> TerminalHost::askSingleTargetName() { return options_.single; }

// Metafiles are drawn at their own size, or at the one --metafile-size gives.
std::optional<WmfSize> TerminalHost::askWmfSize(const WmfSize& natural) { return emfSize(natural); }
WmfSize TerminalHost::emfSize(const WmfSize& natural) {
    if (options_.metafileSize) return WmfSize{options_.metafileSize->first, options_.metafileSize->second};
    return natural;
}

ProgressDialog& TerminalHost::createProgress(ProgressBars bars, int) {
    bar_ = std::make_unique<Bar>(bars, *this);
    return *bar_;
}

ProgressDialog* TerminalHost::progress() { return bar_.get(); }

void TerminalHost::closeProgress() {
    clearLine();
    bar_.reset();
}

KeyPress TerminalHost::pollKey() {
    if (!g_interrupted) return KeyPress::None;
    g_interrupted = 0;
    clear_child_stop();  // the batch stops here; what it still does to stop may run children
    return KeyPress::Escape;
}

void TerminalHost::fileDone(const FileOutcome& o) {
    if (line_) {
        // A single target stands for every source of its batch.
        if (options_.single && !batch_.empty())
            for (const auto& s : batch_) line_->fileDone(sizeOf(s));
        else
            line_->fileDone(sizeOf(o.source));
    }
    printOutcome(o);
}

namespace {
// " (quality 72, 291K of 300K)": what a size target chose.
std::string sized_note(const SizedTarget& sized) {
    if (sized.quality <= 0) return {};
    std::string text = " (quality " + std::to_string(sized.quality);
    if (sized.percent < 100) text += ", " + std::to_string(sized.percent) + " % of its size";
    return text + ", " + std::to_string((sized.bytes + 999) / 1000) + "K of " + size_text(sized.limit) + ")";
}
}  // namespace

// Names and library texts reach the terminal with their control bytes escaped.
void TerminalHost::printOutcome(const FileOutcome& raw) {
    clearLine();
    FileOutcome o = raw;
    o.source = shown_text(o.source);
    o.reason = shown_text(o.reason);
    const std::string names = shown_text(written_text(raw));
    const std::string arrow = names.empty() ? "" : " -> " + names;
    const std::string reason = options_.verbose ? o.reason : plain_reason(o.reason, o.source);
    switch (o.status) {
        case FileStatus::Written:
            if (options_.quiet) break;
            if (o.reason.empty())
                std::fprintf(out_, "%s%s: ok%s\n", o.source.c_str(), arrow.c_str(), sized_note(o.sized).c_str());
            else
                std::fprintf(out_, "%s%s: written with warnings%s: %s\n", o.source.c_str(), arrow.c_str(),
                             sized_note(o.sized).c_str(), reason.c_str());
            break;
        case FileStatus::Skipped:
            if (!options_.quiet)
                std::fprintf(out_, "%s%s: skipped (%s)\n", o.source.c_str(), arrow.c_str(), reason.c_str());
            break;
        case FileStatus::NotWritten:
            std::fflush(out_);
            std::fprintf(err_, "tramorine-batch: %s%s: not written: %s\n", o.source.c_str(), arrow.c_str(),
                         indented(reason).c_str());
            std::fflush(err_);
            break;
    }
    std::fflush(out_);
    if (progressMode_ == ProgressMode::PerFile && line_) {
        std::fprintf(err_, "tramorine-batch: progress %s\n",
                     line_->text(ProgressLine::Clock::now(), file_name(o.source)).c_str());
        std::fflush(err_);
    }
    drawProgress(true);
}

void TerminalHost::notConverted(const std::string& source, const std::string& reason) {
    FileOutcome o{source, "", FileStatus::NotWritten, reason, {}, 0};
    if (line_) line_->fileDone(sizeOf(source));
    printOutcome(o);
}

}  // namespace tram::cli
