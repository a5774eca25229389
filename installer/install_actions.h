#pragma once
// The installation: copying the three groups of the copy list from the medium into the
// install folder, the floppy questions, the font folder, the program group, the first
// values of the Settings, the shortcuts. The wizard's copy page and the unattended mode
// both run it; what the user sees goes through an InstallUi.
#include <string>
#include <vector>

#include "installer/copy_list.h"
#include "installer/manifest.h"
#include "platform/registry.h"

namespace tram::install {

// The user's choices (the installer state of the wizard).
struct InstallChoices {
    std::string folder;      // the install folder
    bool group = false;      // create the program group (menu folder)
    bool startMenu = false;  // a shortcut in startMenuFolder
    std::string startMenuFolder;
    bool desktop = false;  // a shortcut on the desktop
    // The folders create_folder_path made for the install and start menu folders, outermost
    // first: the uninstaller takes away those that are empty then, and no other.
    std::vector<std::string> madeFolders;
};

class InstallUi {
public:
    virtual ~InstallUi() = default;
    // The two status lines of the copy page.
    virtual void status(const std::string& from, const std::string& to) = 0;
    // The copy-error dialog: true for "Ignorer", false for "Quitter".
    virtual bool copy_error(const std::string& text) = 0;
    // A floppy question (OK/Cancel): true for OK.
    virtual bool floppy(const std::string& question) = 0;
    // An information message.
    virtual void tell(const std::string& text) = 0;
    // A line of the log (the unattended mode prints it; the pages show none).
    virtual void note(const std::string&) {}
    virtual void beep() {}
    // How far the copy is, 0 to 100.
    virtual void progress(int percent) { (void)percent; }
};

enum class InstallResult {
    Completed,
    Failed,  // a copy error the user did not ignore
    Ended,   // cancelled at a floppy question: the installer ends at once (exit code 0)
};

// The program group's commands, "%s" the install folder.
inline constexpr const char* kProgmanCommands[] = {
    "[CreateGroup(Tramorine, 1)]",
    "[AddItem(\"%s/Tramorine\",Tramorine)]",
    "[AddItem(\"%s/uninst\",Uninstall)]",
    "[AddItem(\"%s/help/index.html\",Help, xdg-open, 1)]",
    "[AddItem(\"%s/whatsnew.txt\",Read me, xdg-open, 0)]",
    "[ShowGroup(Tramorine)]",
};

// printf-style "%s" filling (only "%s" is used by the installer's texts).
std::string fill(const std::string& pattern, const std::vector<std::string>& args);

// CopyOne: 1 when the entry was copied or its error ignored, 0 when the user gave up.
// Adds what it installed to the manifest.
int copy_one(const std::string& medium, const CopyEntry& entry, const std::string& installFolder, InstallUi& ui,
             Manifest& manifest);

// The whole installation from the medium folder. The manifest of the install folder is
// updated whatever the result, so the uninstaller finds what was copied.
InstallResult run_installation(const std::string& medium, const InstallChoices& choices, InstallUi& ui,
                               Registry& registry);

// Whether a folder name can be installed into: not empty, no control characters (the menu
// entries and the uninstaller's list are line-based).
bool usable_install_folder(const std::string& folder);

// CreateFolderPath: the folder and every missing parent; failures are ignored. The folders
// it made, outermost first.
std::vector<std::string> create_folder_path(const std::string& folder);

}  // namespace tram::install
