#pragma once
// The desktop's services: opening a file or a page with its default application and
// choosing a folder. Tests replace both with recorders.
#include <functional>
#include <string>

class QWidget;

namespace tram::desktop {

// Opens a local file (or an http/https/file URL) with the desktop's default application.
// False when nothing could open it.
bool open(const std::string& pathOrUrl);

// The folder dialog: returns the chosen folder, or an empty string when cancelled.
std::string choose_folder(QWidget* owner, const std::string& title, const std::string& start);

// Replacements for tests; an empty function restores the desktop's own.
void set_opener(std::function<bool(const std::string&)> opener);
void set_folder_chooser(std::function<std::string(QWidget*, const std::string&, const std::string&)> chooser);

}  // namespace tram::desktop
