#include "installer/uninstall.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "companions/common/paths.h"
#include "installer/desktop_entry.h"
#include "installer/user_links.h"
#include "installer/install_actions.h"
#include "installer/manifest.h"
#include "installer/page_archive.h"
#include "platform/prompter.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"

namespace tram::install {

namespace fs = std::filesystem;

namespace {

bool inside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.starts_with(folder + "/");
}

std::string absolute_in(const std::string& folder, const std::string& path) {
    return path.starts_with("/") ? path : paths::join(folder, path);
}

}  // namespace

bool removable_entry(const std::string& path, bool folder) {
    if (!path.starts_with("/")) return safe_member_name(path);
    if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos) return false;
    if (folder) return inside(path, applications_folder());
    if (is_user_link(path)) return true;
    return path.ends_with(".desktop") || path.ends_with(".directory") || path.ends_with(".menu");
}

UninstallReport run_uninstall(const std::string& rawFolder, Registry& registry) {
    const std::string folder = paths::collapse_separators(rawFolder);
    UninstallReport report;
    Manifest manifest;
    std::string error;
    std::error_code ec;
    if (!fs::is_regular_file(paths::join(folder, kManifestName), ec)) {
        report.kept.push_back(folder + ": no installation of Tramorine here (no " + kManifestName + ")");
        return report;
    }
    if (!Manifest::load(paths::join(folder, kManifestName), &manifest, &error)) {
        report.kept.push_back(error);
        return report;
    }
    for (const std::string& file : manifest.files) {
        const std::string path = absolute_in(folder, file);
        if (!removable_entry(file, false))
            report.kept.push_back(path + ": not a file of the installation");
        else if (is_user_link(path) && !inside(fs::read_symlink(path, ec).string(), folder)) {
            // Replaced since by a file or a link of the user's: it stays.
            if (fs::exists(fs::symlink_status(path, ec)))
                report.kept.push_back(path + ": no longer a link into " + folder);
        } else if (fs::is_symlink(path, ec) || fs::is_regular_file(path, ec)) {
            if (fs::remove(path, ec))
                report.removed.push_back(path);
            else
                report.kept.push_back(path + ": " + ec.message());
        }
    }
    for (auto it = manifest.folders.rbegin(); it != manifest.folders.rend(); ++it) {
        const std::string path = absolute_in(folder, *it);
        if (inside(folder, path)) continue;  // a parent made for the install folder: after it
        if (!removable_entry(*it, true))
            report.kept.push_back(path + ": not a folder of the installation");
        else if (fs::is_directory(path, ec) && fs::is_empty(path, ec) && fs::remove(path, ec))
            report.removed.push_back(path);
        else if (fs::exists(path, ec))
            report.kept.push_back(path + ": not empty");
    }
    // The install folder goes only when nothing else is left in it.
    if (fs::is_directory(folder, ec) && fs::is_empty(folder, ec) && fs::remove(folder, ec))
        report.removed.push_back(folder);
    // Then the parents the installation made for it, innermost first, while they are
    // empty: one that holds something of the user's stays, and so do those above it.
    if (!fs::exists(folder, ec)) {
        for (auto it = manifest.folders.rbegin(); it != manifest.folders.rend(); ++it) {
            if (!it->starts_with("/") || !inside(folder, *it)) continue;
            if (!fs::is_directory(*it, ec) || fs::is_symlink(*it, ec) || !fs::is_empty(*it, ec) || !fs::remove(*it, ec))
                break;
            report.removed.push_back(*it);
        }
    }
    const long rc = registry.removeTree(kSettingsKey);
    if (rc != kRegOk && rc != kRegNotFound) report.kept.push_back(std::string(kSettingsKey) + ": cannot be removed");
    const std::string state = file_dialog_state_file();
    if (remove_file_dialog_state(state)) report.removed.push_back(state);
    return report;
}

std::string file_dialog_state_file() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base = config && *config == '/' ? std::string(config) : paths::join(home_folder(), ".config");
    return paths::join(base, "QtProject.conf");
}

bool remove_file_dialog_state(const std::string& file) {
    // Other Qt programs may keep their own groups in the file: it goes only when the file
    // dialog's state (with the folders browsed) is all it holds.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::is_symlink(file, ec)) return false;
    std::ifstream in(file);
    std::string line;
    bool fileDialog = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("[")) {
            if (line != "[FileDialog]") return false;
            fileDialog = true;
        } else if (!fileDialog && !line.empty()) {
            return false;
        }
    }
    return fileDialog && fs::remove(file, ec);
}

std::string uninstall_summary(const std::string& installFolder, const UninstallReport& report) {
    if (report.kept.empty())
        return "Tramorine has been removed from " + installFolder + ", with its menu entries, shortcuts and settings.";
    std::string text = "Tramorine has been removed from " + installFolder + ", except:";
    const std::size_t shown = std::min<std::size_t>(report.kept.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + report.kept[i];
    if (report.kept.size() > shown) text += "\n... and " + std::to_string(report.kept.size() - shown) + " more";
    return text;
}

bool remove_empty_hive(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    RegistryTree tree;
    if (!HiveRegistry::parse(text, tree, nullptr)) return false;
    for (const auto& [path, key] : tree.keys())
        if (!key.values.empty()) return false;
    if (!fs::remove(file, ec)) return false;
    const fs::path folder = fs::path(file).parent_path();
    if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
    return true;
}

int uninstall_program(const std::string& installFolder, Registry& registry, bool ask) {
    if (ask && prompter().ask(nullptr, fill(kUninstallQuestion, {installFolder}), PromptIcon::Question,
                              PromptButtons::YesNo) != PromptAnswer::Yes)
        return 0;
    const UninstallReport report = run_uninstall(installFolder, registry);
    for (const std::string& path : report.removed) std::printf("removed %s\n", path.c_str());
    for (const std::string& why : report.kept) std::fprintf(stderr, "uninst: kept %s\n", why.c_str());
    // Asked in a window, the user is told in one too.
    if (ask)
        prompter().tell(nullptr, uninstall_summary(installFolder, report),
                        report.kept.empty() ? PromptIcon::Information : PromptIcon::Warning);
    return report.kept.empty() ? 0 : 1;
}

}  // namespace tram::install
