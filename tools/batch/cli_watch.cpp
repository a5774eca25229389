#include "cli_watch.h"

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli_exit.h"
#include "cli_sources.h"
#include "convert/batch/folder_watch.h"
#include "companions/common/shown_text.h"
#include "terminal_host.h"

namespace tram::cli {

namespace {

// How often the folder is looked at: a file is taken within this of settling.
constexpr long kPollMilliseconds = 250;

void pause() {
    timespec t{0, kPollMilliseconds * 1000000L};
    ::nanosleep(&t, nullptr);  // a signal ends it early: the loop then sees the stop
}

}  // namespace

int watch_folder(
    const std::string& folder, const Options& options, const std::string& preset,
    const std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>& convert) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "tramorine-batch: --watch %s: it is not a folder\n", shown_text(folder).c_str());
        return kExitUsage;
    }
    TerminalHost::installInterruptHandler();
    FolderWatch watch(folder, [](const std::string& path) { return matches_type_tables(path); });
    if (!options.quiet)
        std::fprintf(stderr, "tramorine-batch: watching %s%s (Ctrl-C stops)\n", shown_text(folder).c_str(),
                     preset.empty() ? "" : (" with the preset " + preset).c_str());
    while (!TerminalHost::stopSignal()) {
        std::vector<std::string> ready = watch.poll();
        if (!watch.error().empty()) {
            std::fprintf(stderr, "tramorine-batch: %s\n", shown_text(watch.error()).c_str());
            return kExitFailed;
        }
        if (!ready.empty()) {
            std::optional<std::vector<std::string>> written = convert(ready);
            if (!written) break;
            // Targets written into the watched folder itself are not taken again.
            for (const auto& path : *written) watch.ignore(path);
        }
        pause();
    }
    return kExitOk;
}

}  // namespace tram::cli
