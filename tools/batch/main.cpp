// tramorine-batch: the headless front end over the batch driver and the Settings.
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/format_lists.h"
#include "cli_options.h"
#include "cli_settings.h"
#include "cli_sources.h"
#include "cli_targets.h"
#include "convert/driver.h"
#include "convert/naming.h"
#include "convert/paths.h"
#include "platform/registry_hive.h"
#include "terminal_host.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::cli;

namespace {

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

int usage_error(const std::string& text) {
    std::fprintf(stderr, "tramorine-batch: %s\n(tramorine-batch --help tells how to use it)\n", text.c_str());
    return kExitUsage;
}

// The folder the program lies in: the installation folder of the first values.
std::string program_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : exe.parent_path().string();
}

// The target folder as the Convert command checks it: it must be given, is created after
// the question when missing, and must take a new file.
std::string check_target_folder(const std::string& folder, BatchHost& host) {
    if (folder.empty()) return "You did not select the target folder...";
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return folder + " is not a folder";
    if (!fs::exists(folder, ec)) {
        BoxAnswer a = host.message(folder + " does not exists.\nDo you want to create it?",
                                   BoxIcon::Question, BoxButtons::YesNo);
        if (a != BoxAnswer::Yes) return "the target folder " + folder + " does not exist";
        fs::create_directories(folder, ec);
        if (ec) return "the target folder " + folder + " cannot be created: " + ec.message();
    }
    std::string probe = paths::join(folder, ".tramorine-probe-XXXXXX");
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return "no file can be written into " + folder + ": " + std::strerror(errno);
    ::close(fd);
    std::remove(probe.c_str());
    return {};
}

void print_targets(const TargetListState& chosen) {
    const auto& items = target_list_items(chosen.kind);
    for (size_t i = 0; i < items.size(); ++i)
        std::printf("%c %2zu  %s\n", static_cast<int>(i) == chosen.index ? '*' : ' ', i, items[i].c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Parsed parsed = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    const Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(usage_text().c_str(), stdout);
        return kExitOk;
    }
    if (!parsed.error.empty()) return usage_error(parsed.error);

    LoadedSettings loaded = load_settings(hive_path(), program_folder(), opt.sets);
    if (!loaded.error.empty()) return usage_error(loaded.error);
    if (!loaded.note.empty()) std::fprintf(stderr, "tramorine-batch: %s\n", loaded.note.c_str());
    Settings settings = loaded.settings;

    Sources sources = collect_sources(opt.sources, opt.recursive);
    for (const auto& note : sources.notes) std::fprintf(stderr, "tramorine-batch: %s\n", note.c_str());
    if (!sources.error.empty()) return usage_error(sources.error);

    const bool textNamed = names_text_target(opt.to);
    TargetChoice choice = choose_target(kinds_for_sources(sources.paths, textNamed), opt.to,
                                        settings.root.formatOut);
    if (!choice.error.empty()) return usage_error(choice.error);
    if (opt.listTargets) {
        print_targets(choice.list);
        return kExitOk;
    }
    if (opt.single && !allows_single_target(choice.list))
        return usage_error("--single needs a DCX, GIF, MNG, MPG, PDF or TIF target, not " +
                           choice.list.itemText);

    if (opt.onExists != OnExists::Settings) settings.root.askIfExists = 1;
    const bool interactive = opt.answers == Answers::Default && ::isatty(STDIN_FILENO);
    TerminalHost host(opt, choice.list, stdout, stderr, interactive, ::isatty(STDERR_FILENO));

    const std::string folder = paths::collapse_separators(opt.out.value_or(settings.root.pathSave));
    if (std::string e = check_target_folder(folder, host); !e.empty()) return usage_error(e);

    BatchState state;
    state.selection.paths = sources.paths;
    state.targetList = choice.list;
    state.singleTarget = opt.single.has_value();
    state.extractAll = opt.extractAll;
    if (choice.list.kind == TargetKind::Text) state.targetCode = kTextTargetsCode;

    const int total = state.selection.count();
    TerminalHost::installInterruptHandler();
    BatchResult result = convert_batch(state, settings, host, opt.single.value_or(""), folder);
    host.closeProgress();

    int written = 0, skipped = 0, failed = 0;
    for (const auto& f : result.files) {
        written += f.status == FileStatus::Written;
        skipped += f.status == FileStatus::Skipped;
        failed += f.status == FileStatus::NotWritten;
    }
    const int decided = written + skipped + failed;
    const int notReached = (result.endedEarly && !state.singleTarget && decided < total) ? total - decided : 0;
    std::fprintf(stderr, "tramorine-batch: %d file%s: %d written, %d skipped, %d not written", total,
                 total == 1 ? "" : "s", written, skipped, failed);
    if (notReached) std::fprintf(stderr, ", %d not converted (the batch was stopped)", notReached);
    std::fputc('\n', stderr);
    return failed || notReached ? kExitFailed : kExitOk;
}
