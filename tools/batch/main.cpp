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
#include <set>
#include <vector>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "batch_report.h"
#include "cli_dry_run.h"
#include "cli_exit.h"
#include "catalogue/format_lists.h"
#include "cli_file_list.h"
#include "cli_options.h"
#include "cli_session.h"
#include "cli_settings.h"
#include "cli_sources.h"
#include "cli_targets.h"
#include "cli_version.h"
#include "cli_presets.h"
#include "cli_watch.h"
#include "convert/batch/batch_session.h"
#include "convert/batch/driver.h"
#include "convert/engine/fork_server.h"
#include "convert/batch/naming.h"
#include "operations/registry.h"
#include "companions/common/bounded_read.h"
#include "companions/common/paths.h"
#include "companions/common/shown_text.h"
#include "platform/registry_hive.h"
#include "terminal_host.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::cli;

namespace {

int usage_error(const std::string& text) {
    std::fprintf(stderr, "tramorine-batch: %s\n(tramorine-batch --help tells how to use it)\n",
                 shown_text(text, true).c_str());
    return kExitUsage;
}

// A list of names larger than this is not one.
constexpr std::size_t kMostListBytes = 64u << 20;

// Whether the report can be written where it is asked for: its folder is there and takes
// a new file, and the name is not a folder.
std::string check_report_place(const std::string& report) {
    std::error_code ec;
    if (fs::is_directory(report, ec)) return "the report " + report + " is a folder";
    const std::string folder = paths::folder_or_current(report);
    if (!fs::is_directory(folder, ec)) return "the report cannot be written: the folder " + folder + " does not exist";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "the report cannot be written into " + folder + ": " + std::strerror(errno);
    return {};
}

// How the window names a group of source types, for messages.
const char* group_name(TargetKind kind) {
    switch (kind) {
        case TargetKind::Sound:
            return "sound files";
        case TargetKind::SoundWithMp3:
            return "WAV files";
        case TargetKind::WavOnly:
            return "MP3 and DALET files";
        case TargetKind::MidiOnly:
            return "MOD files";
        case TargetKind::Text:
            return "text files";
        default:
            return "image files";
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

// The command line of one run: the switches as given, the sources after "--".
std::vector<std::string> words_of(const std::vector<SwitchWords>& switches, const std::vector<std::string>& sources) {
    std::vector<std::string> words;
    for (const SwitchWords& w : switches) {
        if (w.size() == 1)
            words.push_back(w[0]);
        else
            words.push_back(w[0] + "=" + w[1]);
    }
    words.push_back("--");
    words.insert(words.end(), sources.begin(), sources.end());
    return words;
}

// What every conversion of a run shares: the sources, the report, the exit status.
struct Run {
    Sources sources;
    BatchReport report;
    bool stopped = false;
    std::vector<std::string> written;  // every file written, in order
    int firstNumber = 1;               // a watch's {n} counts on from batch to batch
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// One configuration (the command line, or the command line over a preset) over the run's
// sources: the Settings it sets, a batch per group of source types. A usage error returns
// its status before anything is converted.
int convert_with(const Options& opt, Run& run, const std::string& preset, bool firstOfRun, bool watching = false) {
    SessionChoices choices = take_session_choices(opt.sets);
    if (!choices.error.empty()) return usage_error(choices.error);
    choices.session.sound = opt.sound;
    if (opt.namePattern) choices.session.namePattern = *opt.namePattern;
    choices.session.firstNumber = run.firstNumber;
    choices.session.maxBytes = static_cast<int>(opt.maxBytes);
    if (std::string e = BatchSession::check(choices.session); !e.empty()) return usage_error(e);
    LoadedSettings loaded = load_settings(hive_path(), paths::program_folder(), choices.settings);
    if (!loaded.error.empty()) return usage_error(loaded.error);
    if (firstOfRun && !loaded.note.empty()) std::fprintf(stderr, "tramorine-batch: %s\n", loaded.note.c_str());
    for (const auto& w : loaded.warnings) std::fprintf(stderr, "tramorine-batch: warning: %s\n", shown_text(w).c_str());
    Settings settings = loaded.settings;
    if (settings.root.jobs > static_cast<uint32_t>(kMostJobs))
        return usage_error(jobs_error("Tramorine/jobs", std::to_string(settings.root.jobs)));
    EngineConfig engine;
    if (opt.jobs) engine.jobs = *opt.jobs;
    const std::vector<std::string>& paths = run.sources.paths;

    // One batch per group of source types, each with the list the window shows for it.
    const bool textNamed = names_text_target(opt.to);
    std::vector<Plan> plans;
    bool anyTarget = false;
    std::string firstError;
    for (auto& group : group_sources(paths, textNamed)) {
        TargetChoice c = choose_target(group.kind, opt.to, settings.root.formatOut,
                                       {settings.root.lastImageTarget, settings.root.lastSoundTarget});
        anyTarget |= c.error.empty();
        if (!c.error.empty() && firstError.empty()) firstError = c.error;
        plans.push_back({std::move(group), std::move(c)});
    }
    // A watched folder's file of a type without the target is reported; the watch goes on.
    if (!anyTarget && !paths.empty() && !watching) return usage_error(firstError + " (see --list-targets)");
    if (opt.listTargets) {
        for (const auto& p : plans)
            if (p.choice.error.empty()) print_targets(p.choice.list, plans.size() > 1);
        return kExitOk;
    }
    if (opt.single) {
        if (plans.size() > 1) return usage_error("--single needs sources of one type");
        if (!plans.empty() && !allows_single_target(plans[0].choice.list))
            return usage_error("--single needs a DCX, GIF, MNG, MPG, PDF or TIF target, not " +
                               plans[0].choice.list.itemText);
    }

    if (opt.onExists != OnExists::Settings) settings.root.askIfExists = 1;
    if (opt.keepFolders) settings.root.keepFolders = 1;
    // Standard input may be the list of sources, standard output the report.
    const bool interactive = opt.answers == Answers::Default && ::isatty(STDIN_FILENO) && opt.filesFrom != "-";
    std::FILE* lines = opt.report == "-" ? stderr : stdout;
    TerminalHost host(opt, {}, lines, stderr, interactive, ::isatty(STDERR_FILENO));
    BatchSession session(settings, host);

    const std::string folder = paths::collapse_separators(opt.out.value_or(settings.root.pathSave));
    const FolderCheck ready = prepare_target_folder(folder, host, opt.dryRun);
    if (!ready.error.empty()) return usage_error(ready.error);

    // The report's place is checked now, not after every file is converted.
    if (opt.report && *opt.report != "-") {
        if (std::string e = check_report_place(*opt.report); !e.empty()) return usage_error(e);
    }
    BatchReport& report = run.report;
    report.setTargetFolder(folder);
    if (!preset.empty()) report.beginPreset(preset, paths);
    if (opt.to) report.setAskedTarget(*opt.to);

    // One state per group, as the batch is given it.
    auto state_for = [&](const Plan& plan) {
        BatchState state;
        state.selection.paths = plan.group.paths;
        for (const auto& path : plan.group.paths)
            if (auto tree = run.sources.treeRoots.find(path); tree != run.sources.treeRoots.end())
                state.selection.treeRoots.insert(*tree);
        state.targetList = plan.choice.list;
        state.singleTarget = opt.single.has_value();
        state.extractAll = opt.extractAll;
        state.session = &choices.session;
        state.actions = opt.actions;
        if (plan.choice.list.kind == TargetKind::Text) state.targetCode = target_code(FormatId::TextMac);
        // PDF/epdf chooses the encapsulated variant of the PDF row, as the PDF dialog's box does.
        if (plan.choice.list.kind == TargetKind::Image && plan.choice.list.index == list_position(FormatId::Pdf) &&
            settings.pdf.epdf)
            state.targetCode = target_code(FormatId::Epdf);
        return state;
    };
    auto not_a_target = [&](const Plan& plan) {
        return "\"" + opt.to.value_or("") + "\" is not a target for " + group_name(plan.group.kind);
    };

    if (opt.dryRun) {
        if (!preset.empty()) std::printf("preset %s:\n", preset.c_str());
        if (ready.wouldCreate)
            std::fprintf(stderr, "tramorine-batch: would create the target folder %s\n", folder.c_str());
        if (!opt.actions.empty()) {
            std::string chain;
            for (const std::string& encoded : opt.actions)
                if (auto step = ops::decode_step(encoded)) chain += (chain.empty() ? "" : ", ") + ops::step_text(*step);
            std::fprintf(stderr, "tramorine-batch: would apply to every picture: %s\n", shown_text(chain).c_str());
        }
        std::set<std::string> planned;
        for (const auto& plan : plans) {
            if (!plan.choice.error.empty()) {
                for (const auto& path : plan.group.paths)
                    std::printf("%s: would not write: %s\n", path.c_str(), not_a_target(plan).c_str());
                continue;
            }
            for (const auto& line : dry_run(state_for(plan), settings, opt, folder, interactive, planned))
                std::printf("%s%s: %s\n", line.source.c_str(),
                            line.target.empty() ? "" : (" -> " + line.target).c_str(), line.action.c_str());
        }
        return kExitOk;
    }

    TerminalHost::installInterruptHandler();
    host.startRun(paths);
    for (const auto& plan : plans) {
        if (run.stopped) break;
        if (!plan.choice.error.empty()) {
            for (const auto& path : plan.group.paths) {
                host.notConverted(path, not_a_target(plan));
                report.notConverted(path, not_a_target(plan));
            }
            continue;
        }
        BatchState state = state_for(plan);
        // What an earlier preset or group of this run wrote is not replaced unasked; a
        // watch converts a changed file again to its own target.
        if (!watching) state.earlierTargets.insert(run.written.begin(), run.written.end());
        host.setBatch(plan.choice.list, plan.group.paths);
        report.setTargetFormat(plan.group.paths, plan.choice.list.itemText);
        BatchResult result = session.run(state, opt.single.value_or(""), folder, default_routes(), engine);
        host.closeProgress();
        for (const auto& f : result.files) {
            report.done(f);
            run.written.insert(run.written.end(), f.written.begin(), f.written.end());
        }
        // One single target stands for every file of the selection.
        if (state.singleTarget && result.files.size() == 1)
            for (size_t i = 1; i < plan.group.paths.size(); ++i) {
                FileOutcome same = result.files.front();
                same.source = plan.group.paths[i];
                same.seconds = 0;
                report.done(same);
            }
        run.stopped = result.endedEarly;
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> given(argv + 1, argv + argc);
    Parsed parsed = parse_command_line(given);
    const Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(usage_text().c_str(), stdout);
        return kExitOk;
    }
    if (!parsed.error.empty()) return usage_error(parsed.error);
    if (opt.version) {
        std::fputs(version_text().c_str(), stdout);
        return kExitOk;
    }

    // The presets: stored, exchanged and listed before anything converts.
    PresetCommands presets = run_preset_commands(parsed);
    if (!presets.error.empty()) return usage_error(presets.error);
    if (presets.done && opt.sources.empty() && !opt.filesFrom && !opt.watch) return kExitOk;
    // Each preset is a command line of its own: its lines first, then the command line's
    // own switches, which take precedence.
    std::vector<std::pair<std::string, Parsed>> configurations;
    if (opt.presets.empty()) configurations.push_back({"", parsed});
    for (const Preset& preset : presets.chosen) {
        std::vector<std::string> words = preset_words(preset);
        std::vector<SwitchWords> own;
        for (const SwitchWords& w : parsed.switches)
            if (w[0] != "--preset" && w[0] != "--save-preset" && w[0] != "--export-presets" &&
                w[0] != "--import-presets" && w[0] != "--list-presets")
                own.push_back(w);
        for (auto& w : words_of(own, opt.sources)) words.push_back(std::move(w));
        Parsed p = parse_command_line(words);
        if (!p.error.empty()) return usage_error("the preset \"" + preset.name + "\": " + p.error);
        configurations.push_back({preset.name, std::move(p)});
    }

    // Now, while there is one thread: the batch's workers are then ready as soon as it
    // hands out its first file.
    engine::prestart_fork_server(default_routes());

    if (opt.listSettings) {
        SessionChoices choices = take_session_choices(opt.sets);
        if (!choices.error.empty()) return usage_error(choices.error);
        LoadedSettings loaded = load_settings(hive_path(), paths::program_folder(), choices.settings);
        if (!loaded.error.empty()) return usage_error(loaded.error);
        std::string error;
        auto text = list_settings(loaded.settings, *opt.listSettings, opt.json, &error);
        if (!text) return usage_error(error);
        std::fputs(text->c_str(), stdout);
        return kExitOk;
    }

    // Every list, for a user who has no source at hand and for shell completion.
    if (opt.listTargets && opt.sources.empty() && !opt.filesFrom) {
        SessionChoices choices = take_session_choices(opt.sets);
        LoadedSettings loaded = load_settings(hive_path(), paths::program_folder(), choices.settings);
        if (!loaded.error.empty()) return usage_error(loaded.error);
        for (TargetKind kind : {TargetKind::Image, TargetKind::Sound, TargetKind::SoundWithMp3, TargetKind::WavOnly,
                                TargetKind::MidiOnly, TargetKind::Text}) {
            // Marked as a batch of that kind would choose: by the row text last chosen.
            TargetChoice c =
                choose_target(kind, std::nullopt, loaded.settings.root.formatOut,
                              {loaded.settings.root.lastImageTarget, loaded.settings.root.lastSoundTarget});
            if (!c.error.empty()) c.list = {kind, -1, ""};
            print_targets(c.list, true);
        }
        return kExitOk;
    }

    std::vector<std::string> named = opt.sources;
    if (opt.filesFrom) {
        // A list is a file, or a pipe another program writes; never a device that does not
        // end (/dev/zero), and never larger than a list of names can be.
        std::string why;
        std::optional<std::string> text;
        if (*opt.filesFrom == "-") {
            text = read_bounded_fd(STDIN_FILENO, kMostListBytes, &why);
        } else {
            BoundedRead r = read_bounded_file(*opt.filesFrom, kMostListBytes, true);
            text = std::move(r.text);
            why = r.why;
        }
        if (!text) return usage_error("the list " + *opt.filesFrom + " cannot be read: " + why);
        std::istringstream list(*text);
        for (auto& path : read_file_list(list, opt.nulSeparated)) named.push_back(std::move(path));
    }
    Sources sources = opt.watch ? Sources{} : collect_sources(named, opt.recursive);
    for (const auto& note : sources.notes)
        std::fprintf(stderr, "tramorine-batch: %s\n", shown_text(note, true).c_str());
    if (!opt.quiet)
        for (const auto& left : sources.leftOut)
            std::fprintf(stderr, "tramorine-batch: %s: left out: %s\n", shown_text(left.path).c_str(),
                         shown_text(left.reason).c_str());
    if (!sources.error.empty()) return usage_error(sources.error);

    const std::string reportFolder = paths::collapse_separators(opt.out.value_or(""));
    Run run{sources, BatchReport(sources.paths, reportFolder), false, {}, 1, std::chrono::steady_clock::now()};
    for (const auto& left : sources.leftOut) run.report.leftOut(left.path, left.reason);

    if (opt.watch) {
        // A watched folder converts with the first configuration (the current preset).
        const auto& [preset, config] = configurations.front();
        const int status = watch_folder(
            *opt.watch, config.options, preset,
            [&](const std::vector<std::string>& taken) -> std::optional<std::vector<std::string>> {
                run.sources.paths = taken;
                const std::size_t before = run.written.size();
                for (const auto& t : taken) run.report.addSource(t);
                if (convert_with(config.options, run, {}, false, true) != kExitOk || run.stopped) return std::nullopt;
                run.firstNumber += static_cast<int>(taken.size());
                // The report file grows with the watch, one entry per file.
                if (opt.report && *opt.report != "-") {
                    const BatchReport::Totals t = run.report.totals();
                    std::string error;
                    write_report(*opt.report, run.report.json(run_exit_status(t.notWritten, 0, 0)), &error);
                }
                return std::vector<std::string>(run.written.begin() + static_cast<std::ptrdiff_t>(before),
                                                run.written.end());
            });
        if (status != kExitOk) return status;
    } else {
        bool first = true;
        for (const auto& [preset, config] : configurations) {
            if (run.stopped) break;
            if (const int status = convert_with(config.options, run, preset, first); status != kExitOk) return status;
            first = false;
            if (config.options.listTargets || config.options.dryRun) continue;
        }
        if (opt.listTargets || opt.dryRun) return kExitOk;
    }
    run.report.setElapsed(std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count());

    // The text and the report count alike: one count per source.
    const BatchReport::Totals t = run.report.totals();
    std::fprintf(stderr, "tramorine-batch: %d file%s: %d written", t.sources, t.sources == 1 ? "" : "s", t.written);
    if (t.writtenWithWarnings) std::fprintf(stderr, " (%d with warnings)", t.writtenWithWarnings);
    std::fprintf(stderr, ", %d skipped, %d not written", t.skipped, t.notWritten);
    if (t.notReached) std::fprintf(stderr, " (%d not reached: the batch ended before them)", t.notReached);
    std::fputc('\n', stderr);
    const int status =
        run_exit_status(t.notWritten - t.notReached, t.notReached, opt.watch ? 0 : TerminalHost::stopSignal());
    if (opt.report) {
        std::string error;
        if (!write_report(*opt.report, run.report.json(status), &error)) {
            std::fprintf(stderr, "tramorine-batch: %s\n", error.c_str());
            return status == kExitOk ? kExitFailed : status;
        }
    }
    // Stopped by a signal: the shell's status for it (130 for SIGINT, 143 for SIGTERM); a
    // watch has no other end, and ends as its files went.
    if (opt.watch) return run_exit_status(t.notWritten - t.notReached, t.notReached, 0);
    if (const int signal = TerminalHost::stopSignal()) return 128 + signal;
    return status;
}
