#include "cli_dry_run.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "catalogue/catalogue.h"
#include "companions/common/paths.h"
#include "convert/batch/batch_session.h"
#include "convert/batch/naming.h"

namespace tram::cli {

namespace {

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool newer_than(const std::string& target, const std::string& source) {
    struct stat t {
    }, s{};
    if (::stat(target.c_str(), &t) != 0 || ::stat(source.c_str(), &s) != 0) return false;
    if (t.st_mtim.tv_sec != s.st_mtim.tv_sec) return t.st_mtim.tv_sec > s.st_mtim.tv_sec;
    return t.st_mtim.tv_nsec > s.st_mtim.tv_nsec;
}

// What the overwrite rule does with a target that exists or an earlier source named.
std::string exists_action(const Settings& settings, const Options& options, bool interactive, const std::string& source,
                          std::string& target, std::set<std::string>& planned) {
    auto taken = [&](const std::string& name) { return exists(name) || planned.count(name) != 0; };
    if (!taken(target)) return "would write";
    if (!settings.root.askIfExists) {
        if (planned.count(target)) {
            target = free_target_name(target, taken);
            return "would write (a free name: an earlier source takes the first)";
        }
        return "would write over the existing file";
    }
    switch (options.onExists) {
        case OnExists::Overwrite:
            return "would write over the existing file";
        case OnExists::Skip:
            return "would skip: the target exists";
        case OnExists::Cancel:
            return "would end the batch: the target exists";
        case OnExists::Newer:
            if (planned.count(target) || newer_than(target, source))
                return "would skip: the target is newer than the source";
            return "would write over the existing file (it is older than the source)";
        case OnExists::Rename: {
            const auto parts = paths::split(target);
            const std::string renamed = paths::join(paths::folder_of(target), options.renameTo + parts.extension);
            if (taken(renamed)) return "would skip: the target and its new name exist";
            target = renamed;
            return "would write under the new name";
        }
        case OnExists::Ask:
        case OnExists::Settings:
            break;
    }
    return interactive ? "would ask: the target exists" : "would skip: the target exists";
}

}  // namespace

std::vector<DryRunLine> dry_run(BatchState state, const Settings& settings, const Options& options,
                                const std::string& folder, bool interactive, std::set<std::string>& planned) {
    std::vector<DryRunLine> lines;
    const auto& sources = state.selection.paths;
    if (state.singleTarget && !sources.empty()) {
        std::string target = image_target_name(state, options.single.value_or(""), folder);
        std::string action = exists_action(settings, options, interactive, sources.front(), target, planned);
        planned.insert(target);
        for (const auto& s : sources) lines.push_back({s, target, action + " (one file for every source)"});
        return lines;
    }
    // The names the batch itself would give, the naming pattern included.
    for (PlannedTarget& named : plan_targets(state, settings, folder)) {
        const std::string& source = named.source;
        std::string& target = named.target;
        if (!named.error.empty()) {
            lines.push_back({source, "", "would not write: " + named.error});
            continue;
        }
        if (target.empty()) {
            lines.push_back({source, "", "would not write: no target is named for it"});
            continue;
        }
        const TargetRoute route = classify_target(target, source_format_code(source), named.targetCode);
        const SourceRoute from = classify_source(source, state.targetList.index);
        if (from != SourceRoute::MpegAudio && !is_convertible(from, route)) {
            lines.push_back({source, target, "would not write: it cannot be converted to this target"});
            continue;
        }
        std::string action = exists_action(settings, options, interactive, source, target, planned);
        if (action.rfind("would write", 0) == 0) planned.insert(target);
        lines.push_back({source, target, action});
    }
    return lines;
}

}  // namespace tram::cli
