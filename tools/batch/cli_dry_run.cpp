#include "cli_dry_run.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "catalogue/catalogue.h"
#include "companions/common/paths.h"
#include "convert/naming.h"

namespace tram::cli {

namespace {

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string folder_for(const BatchState& state, const Settings& settings, const std::string& folder,
                       const std::string& source) {
    if (!settings.root.keepFolders) return folder;
    auto tree = state.selection.treeRoots.find(source);
    if (tree == state.selection.treeRoots.end()) return folder;
    const std::string below = paths::relative_folder(tree->second, paths::folder_of(source));
    return below.empty() ? folder : paths::join(folder, below);
}

std::string target_of(BatchState& state, const std::string& source, const std::string& folder) {
    const SourceRoute route = classify_source(source, state.targetList.index);
    if (route == SourceRoute::MpegAudio) return paths::join(folder, paths::base_name(source) + ".wav");
    if (route == SourceRoute::Sound && source_format_code(source) == source_code(FormatId::Mod))
        return paths::join(folder, paths::base_name(source) + ".mid");
    if (state.targetList.kind == TargetKind::Text) {
        int code = 0;
        return text_target_name(state, source, folder, &code);
    }
    if (route == SourceRoute::Sound) return sound_target_name(state, source, folder);
    return image_target_name(state, source, folder);
}

// What the overwrite rule does with a target that exists or an earlier source named.
std::string exists_action(const Settings& settings, const Options& options, bool interactive,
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
    case OnExists::Overwrite: return "would write over the existing file";
    case OnExists::Skip: return "would skip: the target exists";
    case OnExists::Cancel: return "would end the batch: the target exists";
    case OnExists::Rename: {
        const auto parts = paths::split(target);
        const std::string renamed = paths::join(paths::folder_of(target), options.renameTo + parts.extension);
        if (taken(renamed)) return "would skip: the target and its new name exist";
        target = renamed;
        return "would write under the new name";
    }
    case OnExists::Ask:
    case OnExists::Settings: break;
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
        std::string action = exists_action(settings, options, interactive, target, planned);
        planned.insert(target);
        for (const auto& s : sources) lines.push_back({s, target, action + " (one file for every source)"});
        return lines;
    }
    for (const auto& source : sources) {
        std::string target = target_of(state, source, folder_for(state, settings, folder, source));
        if (target.empty()) {
            lines.push_back({source, "", "would not write: no target is named for it"});
            continue;
        }
        const TargetRoute route = classify_target(target, source_format_code(source), state.targetCode);
        const SourceRoute from = classify_source(source, state.targetList.index);
        if (from != SourceRoute::MpegAudio && !is_convertible(from, route)) {
            lines.push_back({source, target, "would not write: it cannot be converted to this target"});
            continue;
        }
        std::string action = exists_action(settings, options, interactive, target, planned);
        if (action.rfind("would write", 0) == 0) planned.insert(target);
        lines.push_back({source, target, action});
    }
    return lines;
}

}  // namespace tram::cli
