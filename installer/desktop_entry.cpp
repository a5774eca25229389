#include "installer/desktop_entry.h"

#include <filesystem>

#include <QStandardPaths>
#include <QString>

#include "companions/common/paths.h"
#include "installer/lz_file.h"

namespace tram::install {

namespace {

std::string location(QStandardPaths::StandardLocation where) {
    return QStandardPaths::writableLocation(where).toStdString();
}

}  // namespace

std::string exec_quote(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + '"';
}

std::string entry_value(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

std::string format_entry(const DesktopEntry& e) {
    std::string exec;
    for (const std::string& arg : e.exec) exec += (exec.empty() ? "" : " ") + exec_quote(arg);
    std::string out = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    out += "Name=" + entry_value(e.name) + "\n";
    if (!e.comment.empty()) out += "Comment=" + entry_value(e.comment) + "\n";
    out += "Exec=" + entry_value(exec) + "\n";
    if (!e.icon.empty()) out += "Icon=" + entry_value(e.icon) + "\n";
    out += "Terminal=false\n";
    if (!e.categories.empty()) {
        out += "Categories=";
        for (const std::string& c : e.categories) out += c + ";";
        out += "\n";
    }
    return out;
}

bool make_shortcut(const std::string& target, const std::string& linkPath, const std::string& description,
                   std::string* error) {
    DesktopEntry entry;
    entry.name = "Tramorine";
    entry.comment = description;
    entry.exec = {target};
    entry.icon = (std::filesystem::path(target).parent_path() / "Tramorine.svg").string();
    entry.categories = {"Graphics", "AudioVideo"};
    // Desktops start a launcher on the desktop only when it is executable.
    const CopyOutcome outcome = write_file_atomically(linkPath, format_entry(entry), 0755);
    if (!outcome.ok() && error) *error = outcome.reason;
    return outcome.ok();
}

std::string applications_folder() { return paths::join(location(QStandardPaths::GenericDataLocation), "applications"); }
std::string directories_folder() {
    return paths::join(location(QStandardPaths::GenericDataLocation), "desktop-directories");
}
std::string merged_menus_folder() {
    return paths::join(location(QStandardPaths::GenericConfigLocation), "menus/applications-merged");
}
std::string desktop_folder() { return location(QStandardPaths::DesktopLocation); }

}  // namespace tram::install
