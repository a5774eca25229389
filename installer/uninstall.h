#pragma once
// The uninstaller's work: remove what the manifest of an installation lists (the installed
// files, the font and help folders, the menu folder and the shortcuts), the install folder
// when nothing else is left in it, and the registry key with its subkeys. Everything not
// listed stays.
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tram::install {

struct UninstallReport {
    std::vector<std::string> removed;
    std::vector<std::string> kept;  // listed but not removed, with the reason
};

// Whether a manifest line may be removed: a relative path inside the install folder, a
// menu or shortcut file (".desktop", ".directory", ".menu") or folder of this user's menus,
// or one of the links that put the front end on the user's PATH (user_links.h).
bool removable_entry(const std::string& path, bool folder);

UninstallReport run_uninstall(const std::string& installFolder, Registry& registry);

// The file in which the browser (a Qt file dialog) keeps its state, folders browsed
// included: $XDG_CONFIG_HOME/QtProject.conf.
std::string file_dialog_state_file();
// Removes that file when the file dialog's group is all it holds (other Qt programs may
// keep theirs there); true when it was removed.
bool remove_file_dialog_state(const std::string& file);
// What the uninstaller tells at its end.
std::string uninstall_summary(const std::string& installFolder, const UninstallReport& report);

// Removes the registry file and its folder when no key in it holds a value any more
// (after the key of the installation went, nothing of Tramorine's is left in it).
bool remove_empty_hive(const std::string& file);

// The question asked once before removing anything.
inline constexpr const char* kUninstallQuestion =
    "Do you want to remove Tramorine from %s,\nwith its menu entries, shortcuts and settings?";

// The uninst program: asks once (through the process-wide prompter), then removes.
// Returns the exit code: 0 removed or declined, 1 something could not be removed.
int uninstall_program(const std::string& installFolder, Registry& registry, bool ask);

}  // namespace tram::install
