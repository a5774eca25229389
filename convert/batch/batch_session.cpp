#include "convert/batch/batch_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalogue/catalogue.h"
#include "convert/batch/name_pattern.h"
#include "convert/batch/naming.h"
#include "convert/engine/paths.h"
#include "convert/batch/size_target.h"

namespace tram {

namespace {

namespace fs = std::filesystem;

// With keepFolders, a file selected from a folder tree keeps its folder below the tree.
std::string folder_for(const BatchState& state, const Settings& settings, const std::string& folder,
                       const std::string& source) {
    if (!settings.root.keepFolders) return folder;
    auto tree = state.selection.treeRoots.find(source);
    if (tree == state.selection.treeRoots.end()) return folder;
    const std::string below = paths::relative_folder(tree->second, paths::folder_of(source));
    return below.empty() ? folder : paths::join(folder, below);
}

// The name the driver's naming rules give, before the pattern.
std::string rule_target(BatchState& state, const std::string& source, const std::string& folder) {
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

}  // namespace

FolderCheck prepare_target_folder(const std::string& folder, BatchHost& host, bool dryRun) {
    FolderCheck check;
    if (folder.empty()) {
        check.error = "You did not select the target folder...";
        return check;
    }
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        check.error = folder + " is not a folder";
        return check;
    }
    if (!fs::exists(folder, ec)) {
        if (dryRun) {
            check.wouldCreate = true;
            return check;
        }
        if (host.message(folder + " does not exist.\nDo you want to create it?", BoxIcon::Question,
                         BoxButtons::YesNo) != BoxAnswer::Yes) {
            check.declined = true;
            check.error = "the target folder " + folder + " does not exist";
            return check;
        }
        // Every missing parent is created along with the folder.
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) {
            check.error = "the target folder " + folder + " cannot be created" + (ec ? ": " + ec.message() : "");
            return check;
        }
    }
    if (dryRun) {
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            check.error = "no file can be written into " + folder + ": " + std::strerror(errno);
        return check;
    }
    // Probe: can a file be made in the folder?
    std::string probe = paths::join(folder, ".tramorine-probe-XXXXXX");
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        check.error = "no file can be written into " + folder + ": " + std::strerror(errno);
        return check;
    }
    ::close(fd);
    fs::remove(probe, ec);
    return check;
}

std::string BatchSession::check(const SessionOptions& session) {
    if (!session.namePattern.empty())
        if (std::string e = name_pattern_error(session.namePattern); !e.empty()) return e;
    if (session.maxBytes < 0 || (session.maxBytes > 0 && session.maxBytes < kLeastMaxBytes))
        return "a size target is at least " + std::to_string(kLeastMaxBytes / 1000) + "K";
    return {};
}

std::vector<PlannedTarget> plan_targets(const BatchState& given, const Settings& settings, const std::string& folder) {
    BatchState state = given;
    std::vector<PlannedTarget> out;
    const std::string pattern = state.session ? state.session->namePattern : std::string();
    const auto& sources = state.selection.paths;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& source = sources[i];
        const std::string below = folder_for(state, settings, folder, source);
        PlannedTarget line{source, rule_target(state, source, below), {}, kUnlisted};
        line.targetCode = state.targetCode;
        if (!state.singleTarget) {
            const int first = state.session ? state.session->firstNumber : 1;
            PatternedName named =
                patterned_target(pattern, line.target, below, source, static_cast<int>(i) + first - 1);
            if (named.error.empty())
                line.target = named.relative;
            else
                line.error = named.error;
        }
        out.push_back(std::move(line));
    }
    return out;
}

BatchResult BatchSession::run(BatchState& state, const std::string& singleTargetName, const std::string& folder,
                              const RouteTable& routes, const EngineConfig& engine) {
    BatchResult result = convert_batch(state, settings_, host_, singleTargetName, folder, routes, engine);
    end(state);
    return result;
}

void BatchSession::end(BatchState& state) {
    state.overrides = BatchOverrides{};
    settings_.bmp.width = 0;
}

}  // namespace tram
