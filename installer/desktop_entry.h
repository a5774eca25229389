#pragma once
// freedesktop desktop entries: the menu items of the program group and the shortcuts.
#include <string>
#include <vector>

namespace tram::install {

// One argument of an Exec line, quoted as the desktop entry format wants it.
std::string exec_quote(const std::string& argument);
// A value of a key (escapes, no line breaks).
std::string entry_value(const std::string& text);

struct DesktopEntry {
    std::string name;
    std::string comment;
    std::vector<std::string> exec;  // program and arguments
    std::string icon;               // a path or a theme icon name
    std::vector<std::string> categories;
};

std::string format_entry(const DesktopEntry& entry);

// MakeShortcut: writes a desktop entry that starts target, with the icon beside it;
// false with a message on failure.
bool make_shortcut(const std::string& target, const std::string& linkPath, const std::string& description,
                   std::string* error);

// The folders of this user's menus and desktop.
std::string applications_folder();  // $XDG_DATA_HOME/applications
std::string directories_folder();   // $XDG_DATA_HOME/desktop-directories
std::string merged_menus_folder();  // $XDG_CONFIG_HOME/menus/applications-merged
std::string desktop_folder();       // the XDG desktop folder

}  // namespace tram::install
