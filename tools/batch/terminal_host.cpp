#include "terminal_host.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "companions/common/child_process.h"
#include "companions/common/paths.h"

namespace tram::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C, and a request to end from the system or a closed terminal: the running child is
// killed, the batch stops before the next file and cleans up as after Escape.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_interrupt(int signal) {
    g_interrupted = 1;
    request_child_stop();
    std::signal(signal, SIG_DFL);  // a second one ends the program at once
}

std::string indented(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out += "  ";
    }
    return out;
}

const char* icon_word(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Error: return "error: ";
    case BoxIcon::Warning: return "warning: ";
    default: return "";
    }
}

}  // namespace

// The ProgressDialog on a terminal: one line redrawn on standard error.
class TerminalHost::Bar : public ProgressDialog {
public:
    Bar(ProgressBars bars, int count, std::FILE* err, bool draw)
        : bars_(bars), count_(count), err_(err), draw_(draw) {}

    ProgressBars bars() const override { return bars_; }
    void command(int id, int value) override {
        if (id == kCmdFileProgress) percent_ = value;
        if (id == kCmdCountProgress) current_ = value;
        redraw();
    }
    void setText(int control, const std::string& text) override {
        if (control == kCtlProgressText) text_ = text;
        else if (control == kCtlProgressCaption) caption_ = text;
        else if (control == kCtlProgressFrame) frame_ = text;
    }
    std::string text(int control) const override {
        if (control == kCtlProgressText) return text_;
        if (control == kCtlProgressCaption) return caption_;
        if (control == kCtlProgressFrame) return frame_;
        return {};
    }
    void setFileBarRange(int maximum) override { range_ = maximum > 0 ? maximum : 100; }
    void repaint() override { redraw(); }

    void clear() {
        if (shown_) std::fputs("\r\033[K", err_);
        shown_ = false;
    }

private:
    void redraw() {
        if (!draw_) return;
        constexpr int kWidth = 24;
        const int total = count_ > 0 ? count_ : 1;
        const int part = range_ > 0 ? std::min(percent_, range_) * 100 / range_ : 0;
        const int finished = current_ > 0 ? current_ - 1 : 0;
        int done = (finished * 100 + part) * kWidth / (100 * total);
        done = std::clamp(done, 0, kWidth);
        std::string bar(static_cast<size_t>(done), '#');
        bar.resize(kWidth, '.');
        std::string name = paths::split(text_).base + paths::split(text_).extension;
        if (name.size() > 40) name = name.substr(0, 37) + "...";
        char line[160];
        std::snprintf(line, sizeof line, "[%s] %d/%d %s", bar.c_str(), current_, count_, name.c_str());
        if (shown_ && drawn_ == line) return;
        std::fprintf(err_, "\r\033[K%s", line);
        std::fflush(err_);
        drawn_ = line;
        shown_ = true;
    }

    ProgressBars bars_;
    int count_;
    std::FILE* err_;
    bool draw_;
    bool shown_ = false;
    int percent_ = 0, current_ = 0, range_ = 100;
    std::string text_, caption_, frame_, drawn_;
};

TerminalHost::TerminalHost(const Options& options, TargetListState list, std::FILE* out,
                           std::FILE* err, bool interactive, bool progressBar)
    : options_(options), list_(std::move(list)), out_(out), err_(err), interactive_(interactive),
      progressBar_(progressBar) {}

TerminalHost::~TerminalHost() { clearBar(); }

void TerminalHost::installInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    for (int signal : kStopSignals) sigaction(signal, &sa, nullptr);
}

void TerminalHost::clearBar() {
    if (bar_) bar_->clear();
}

std::string TerminalHost::ask(const std::string& question) {
    clearBar();
    std::fprintf(err_, "%s ", question.c_str());
    std::fflush(err_);
    char line[1024];
    if (!std::fgets(line, sizeof line, in_)) return {};
    std::string answer(line);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

BoxAnswer TerminalHost::message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner) {
    clearBar();
    if (buttons != BoxButtons::YesNo && buttons != BoxButtons::SkipOrStop) {
        std::fprintf(err_, "tramorine-batch: %s%s\n", icon_word(icon), indented(text).c_str());
        std::fflush(err_);
        return BoxAnswer::Ok;
    }
    if (options_.answers == Answers::Default && interactive_) {
        for (;;) {
            std::string a = ask("tramorine-batch: " + indented(text) + " [y/n]");
            if (a == "y" || a == "Y" || a == "yes") return BoxAnswer::Yes;
            if (a == "n" || a == "N" || a == "no" || a.empty()) return BoxAnswer::No;
        }
    }
    const bool yes = options_.answers != Answers::No;
    std::fprintf(err_, "tramorine-batch: %s %s\n", indented(text).c_str(), yes ? "yes" : "no");
    std::fflush(err_);
    return yes ? BoxAnswer::Yes : BoxAnswer::No;
}

ExistsChoice TerminalHost::askIfExists(const std::string& target) {
    switch (options_.onExists) {
    case OnExists::Overwrite: return {ExistsAction::Erase, ""};
    case OnExists::Skip: return {ExistsAction::Next, ""};
    case OnExists::Cancel: return {ExistsAction::Cancel, ""};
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
        std::string a = ask("The file " + target +
                            " already exists. Do you want to: [e]rase it, erase [a]ll, process the "
                            "[n]ext file, [s]kip all, [r]ename it, [c]ancel?");
        if (a == "e") return {ExistsAction::Erase, ""};
        if (a == "n") return {ExistsAction::Next, ""};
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

ProgressDialog& TerminalHost::createProgress(ProgressBars bars, int count) {
    clearBar();
    bar_ = std::make_unique<Bar>(bars, count, err_, progressBar_);
    return *bar_;
}

ProgressDialog* TerminalHost::progress() { return bar_.get(); }

void TerminalHost::closeProgress() {
    clearBar();
    bar_.reset();
}

KeyPress TerminalHost::pollKey() {
    if (!g_interrupted) return KeyPress::None;
    g_interrupted = 0;
    clear_child_stop();  // the batch stops here; what it still does to stop may run children
    return KeyPress::Escape;
}

void TerminalHost::fileDone(const FileOutcome& o) {
    clearBar();
    const std::string names = written_text(o);
    const std::string arrow = names.empty() ? "" : " -> " + names;
    switch (o.status) {
    case FileStatus::Written:
        if (!options_.quiet && o.reason.empty()) std::fprintf(out_, "%s%s: ok\n", o.source.c_str(), arrow.c_str());
        else if (!o.reason.empty())
            std::fprintf(out_, "%s%s: written with warnings: %s\n", o.source.c_str(), arrow.c_str(),
                         o.reason.c_str());
        break;
    case FileStatus::Skipped:
        if (!options_.quiet)
            std::fprintf(out_, "%s%s: skipped (%s)\n", o.source.c_str(), arrow.c_str(), o.reason.c_str());
        break;
    case FileStatus::NotWritten:
        std::fprintf(out_, "%s%s: not written: %s\n", o.source.c_str(), arrow.c_str(), o.reason.c_str());
        break;
    }
    std::fflush(out_);
}

void TerminalHost::summary(const std::vector<FileOutcome>& files) {
    listed_.insert(listed_.end(), files.begin(), files.end());
}

void TerminalHost::notConverted(const std::string& source, const std::string& reason) {
    FileOutcome o{source, "", FileStatus::NotWritten, reason, {}, 0};
    fileDone(o);
    listed_.push_back(o);
}

void TerminalHost::printSummary() {
    clearBar();
    for (const auto& section : summary_sections(listed_)) {
        std::fprintf(err_, "%s\n", section.heading);
        for (const auto& line : section.lines) std::fprintf(err_, "  %s\n", indented(line).c_str());
    }
    std::fflush(err_);
}

}  // namespace tram::cli
