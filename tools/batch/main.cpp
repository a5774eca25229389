// tramorine-batch: the headless front end over the batch driver and the Settings.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fstream>
#include <iostream>

#include "batch_report.h"
#include "catalogue/format_lists.h"
#include "cli_file_list.h"
#include "cli_options.h"
#include "cli_session.h"
#include "cli_settings.h"
#include "cli_sources.h"
#include "cli_targets.h"
#include "convert/driver.h"
#include "convert/engine/fork_server.h"
#include "convert/naming.h"
#include "companions/common/paths.h"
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

// How the window names a group of source types, for messages.
const char* group_name(TargetKind kind) {
    switch (kind) {
    case TargetKind::Sound: return "sound files";
    case TargetKind::SoundWithMp3: return "WAV files";
    case TargetKind::WavOnly: return "MP3 and DALET files";
    case TargetKind::MidiOnly: return "MOD files";
    case TargetKind::Text: return "text files";
    default: return "image files";
    }
}

void print_targets(const TargetListState& chosen, bool heading) {
    if (heading) std::printf("Targets for %s:\n", group_name(chosen.kind));
    const auto& items = target_list_items(chosen.kind);
    for (size_t i = 0; i < items.size(); ++i)
        std::printf("%c %2zu  %s\n", static_cast<int>(i) == chosen.index ? '*' : ' ', i, items[i].c_str());
}

// One group of sources with the TargetList it converts by, or why it has none.
struct Plan {
    SourceGroup group;
    TargetChoice choice;
};

struct Tally {
    int written = 0, warned = 0, skipped = 0, failed = 0, notReached = 0;
};

// After each batch, as the window does: the imaging overrides that the chains set for
// their intermediates end with the batch, so the next group of sources is converted as
// the Settings say. The PPM colour count and size and the PBM two-colour flag live in the
// group's own BatchState; the BMP width is a Setting and is put back to 0 here.
void end_batch(Settings& settings) { settings.bmp.width = 0; }

}  // namespace

int main(int argc, char** argv) {
    Parsed parsed = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    const Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(usage_text().c_str(), stdout);
        return kExitOk;
    }
    if (!parsed.error.empty()) return usage_error(parsed.error);
    // Now, while there is one thread: the batch's workers are then ready as soon as it
    // hands out its first file.
    engine::prestart_fork_server(default_routes());

    SessionChoices choices = take_session_choices(opt.sets);
    if (!choices.error.empty()) return usage_error(choices.error);
    LoadedSettings loaded = load_settings(hive_path(), paths::program_folder(), choices.settings);
    if (!loaded.error.empty()) return usage_error(loaded.error);
    if (!loaded.note.empty()) std::fprintf(stderr, "tramorine-batch: %s\n", loaded.note.c_str());
    Settings settings = loaded.settings;
    if (settings.root.jobs > static_cast<uint32_t>(kMostJobs))
        return usage_error(jobs_error("Tramorine/jobs", std::to_string(settings.root.jobs)));
    EngineConfig engine;
    if (opt.jobs) engine.jobs = *opt.jobs;

    std::vector<std::string> named = opt.sources;
    if (opt.filesFrom) {
        std::ifstream file;
        if (*opt.filesFrom != "-") {
            file.open(*opt.filesFrom, std::ios::binary);
            if (!file) return usage_error("the list " + *opt.filesFrom + " cannot be read");
        }
        std::istream& list = *opt.filesFrom == "-" ? std::cin : file;
        for (auto& path : read_file_list(list, opt.nulSeparated)) named.push_back(std::move(path));
        if (list.bad()) return usage_error("the list " + *opt.filesFrom + " cannot be read");
    }
    Sources sources = collect_sources(named, opt.recursive);
    for (const auto& note : sources.notes) std::fprintf(stderr, "tramorine-batch: %s\n", note.c_str());
    if (!sources.error.empty()) return usage_error(sources.error);

    // One batch per group of source types, each with the list the window shows for it.
    const bool textNamed = names_text_target(opt.to);
    std::vector<Plan> plans;
    bool anyTarget = false;
    std::string firstError;
    for (auto& group : group_sources(sources.paths, textNamed)) {
        TargetChoice c = choose_target(group.kind, opt.to, settings.root.formatOut,
                                       {settings.root.lastImageTarget, settings.root.lastSoundTarget});
        anyTarget |= c.error.empty();
        if (!c.error.empty() && firstError.empty()) firstError = c.error;
        plans.push_back({std::move(group), std::move(c)});
    }
    if (!anyTarget) return usage_error(firstError + " (see --list-targets)");
    if (opt.listTargets) {
        for (const auto& p : plans)
            if (p.choice.error.empty()) print_targets(p.choice.list, plans.size() > 1);
        return kExitOk;
    }
    if (opt.single) {
        if (plans.size() > 1) return usage_error("--single needs sources of one type");
        if (!allows_single_target(plans[0].choice.list))
            return usage_error("--single needs a DCX, GIF, MNG, MPG, PDF or TIF target, not " +
                               plans[0].choice.list.itemText);
    }

    if (opt.onExists != OnExists::Settings) settings.root.askIfExists = 1;
    if (opt.keepFolders) settings.root.keepFolders = 1;
    // Standard input may be the list of sources, standard output the report.
    const bool interactive = opt.answers == Answers::Default && ::isatty(STDIN_FILENO) && opt.filesFrom != "-";
    std::FILE* lines = opt.report == "-" ? stderr : stdout;
    TerminalHost host(opt, {}, lines, stderr, interactive, ::isatty(STDERR_FILENO));

    const std::string folder = paths::collapse_separators(opt.out.value_or(settings.root.pathSave));
    if (std::string e = check_target_folder(folder, host); !e.empty()) return usage_error(e);

    TerminalHost::installInterruptHandler();
    BatchReport report(sources.paths, folder);
    Tally tally;
    bool stopped = false;
    const auto batchesStart = std::chrono::steady_clock::now();
    for (const auto& plan : plans) {
        const int total = static_cast<int>(plan.group.paths.size());
        if (!plan.choice.error.empty() || stopped) {
            for (const auto& path : plan.group.paths) {
                if (stopped) {
                    ++tally.notReached;
                    continue;
                }
                const std::string why = "\"" + *opt.to + "\" is not a target for " + group_name(plan.group.kind);
                host.notConverted(path, why);
                report.notConverted(path, why);
                ++tally.failed;
            }
            continue;
        }
        BatchState state;
        state.selection.paths = plan.group.paths;
        for (const auto& path : plan.group.paths)
            if (auto tree = sources.treeRoots.find(path); tree != sources.treeRoots.end())
                state.selection.treeRoots.insert(*tree);
        state.targetList = plan.choice.list;
        state.singleTarget = opt.single.has_value();
        state.extractAll = opt.extractAll;
        state.session = &choices.session;
        if (plan.choice.list.kind == TargetKind::Text) state.targetCode = kTextTargetsCode;
        host.setTargetList(plan.choice.list);

        report.setTargetFormat(plan.group.paths, plan.choice.list.itemText);
        BatchResult result = convert_batch(state, settings, host, opt.single.value_or(""), folder,
                                           default_routes(), engine);
        host.closeProgress();
        end_batch(settings);
        int decided = 0;
        for (const auto& f : result.files) report.done(f);
        // One single target stands for every file of the selection.
        if (state.singleTarget && result.files.size() == 1)
            for (size_t i = 1; i < plan.group.paths.size(); ++i) {
                FileOutcome same = result.files.front();
                same.source = plan.group.paths[i];
                same.seconds = 0;
                report.done(same);
            }
        for (const auto& f : result.files) {
            tally.written += f.status == FileStatus::Written;
            tally.warned += f.status == FileStatus::Written && !f.reason.empty();
            tally.skipped += f.status == FileStatus::Skipped;
            tally.failed += f.status == FileStatus::NotWritten;
            ++decided;
        }
        if (result.endedEarly) {
            stopped = true;
            if (!state.singleTarget && decided < total) tally.notReached += total - decided;
        }
    }
    report.setElapsed(std::chrono::duration<double>(std::chrono::steady_clock::now() - batchesStart).count());
    host.printSummary();

    const int total = static_cast<int>(sources.paths.size());
    std::fprintf(stderr, "tramorine-batch: %d file%s: %d written", total, total == 1 ? "" : "s", tally.written);
    if (tally.warned) std::fprintf(stderr, " (%d with warnings)", tally.warned);
    std::fprintf(stderr, ", %d skipped, %d not written", tally.skipped, tally.failed);
    if (tally.notReached) std::fprintf(stderr, ", %d not converted (the batch was stopped)", tally.notReached);
    std::fputc('\n', stderr);
    const int status = tally.failed || tally.notReached ? kExitFailed : kExitOk;
    if (opt.report) {
        std::string error;
        if (!write_report(*opt.report, report.json(status), &error)) {
            std::fprintf(stderr, "tramorine-batch: %s\n", error.c_str());
            return kExitFailed;
        }
    }
    return status;
}
