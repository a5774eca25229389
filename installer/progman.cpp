#include "installer/progman.h"

#include <algorithm>
#include <filesystem>

#include "installer/desktop_entry.h"
#include "companions/common/paths.h"
#include "installer/lz_file.h"

namespace tram::install {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVendor = "tramorine";

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string xml_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The viewer programs of the old desktop open a document here with the desktop's own
// application for it.
bool is_document_viewer(const std::string& program) {
    static const char* const kViewers[] = {"winhlp32.exe", "notepad.exe", "xdg-open"};
    return std::any_of(std::begin(kViewers), std::end(kViewers), [&](const char* v) { return program == v; });
}

std::string theme_icon_for(const std::string& path) {
    if (path.ends_with(".html")) return "help-browser";
    if (path.ends_with(".txt")) return "text-x-generic";
    return "application-x-executable";
}

}  // namespace

bool parse_progman_command(const std::string& command, std::string* name, std::vector<std::string>* args) {
    const std::string c = trim(command);
    const size_t open = c.find('(');
    if (c.size() < 4 || c.front() != '[' || c.back() != ']' || open == std::string::npos || c[c.size() - 2] != ')')
        return false;
    *name = trim(c.substr(1, open - 1));
    args->clear();
    const std::string inner = c.substr(open + 1, c.size() - open - 3);
    std::string current;
    bool quoted = false, any = false;
    for (char ch : inner) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
            continue;
        }
        if (ch == ',' && !quoted) {
            args->push_back(trim(current));
            current.clear();
            continue;
        }
        current += ch;
        any = true;
    }
    if (quoted) return false;
    if (any || !args->empty()) args->push_back(trim(current));
    return !name->empty();
}

std::string ProgmanInterpreter::slug(const std::string& name) {
    std::string out;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "item" : out;
}

std::string ProgmanInterpreter::menu_file(const std::string& group) {
    return tram::paths::join(merged_menus_folder(), std::string(kVendor) + "-" + slug(group) + ".menu");
}
std::string ProgmanInterpreter::directory_file(const std::string& group) {
    return tram::paths::join(directories_folder(), std::string(kVendor) + "-" + slug(group) + ".directory");
}
std::string ProgmanInterpreter::items_folder(const std::string& group) {
    return tram::paths::join(applications_folder(), std::string(kVendor) + "-" + slug(group));
}

bool ProgmanInterpreter::fail(const std::string& why) {
    error_ = why;
    return false;
}

void ProgmanInterpreter::note(const std::string& path) {
    if (std::find(created_.begin(), created_.end(), path) == created_.end()) created_.push_back(path);
}

bool ProgmanInterpreter::execute(const std::string& command) {
    std::string name;
    std::vector<std::string> args;
    if (!parse_progman_command(command, &name, &args)) return fail("malformed command: " + command);
    if (name == "CreateGroup") return create_group(args);
    if (name == "AddItem") return add_item(args);
    if (name == "ShowGroup") {
        // Menus pick up a changed menu folder by themselves: showing it is having written it.
        return !group_.empty() && !args.empty() && args[0] == group_ ? true : fail("no such group");
    }
    return fail("unknown command: " + name);
}

bool ProgmanInterpreter::create_group(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return fail("CreateGroup without a name");
    group_ = args[0];
    items_.clear();
    std::error_code ec;
    for (const std::string& folder : {merged_menus_folder(), directories_folder(), items_folder(group_)}) {
        const bool existed = fs::is_directory(folder, ec);
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) return fail(folder + ": cannot be created");
        if (!existed && folder == items_folder(group_)) note(folder);
    }
    const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + entry_value(group_) + "\nIcon=folder\n";
    if (!write_file_atomically(directory_file(group_), directory, 0644).ok())
        return fail(directory_file(group_) + ": cannot be written");
    note(directory_file(group_));
    return write_menu();
}

bool ProgmanInterpreter::add_item(const std::vector<std::string>& args) {
    if (group_.empty()) return fail("AddItem without a group");
    if (args.empty() || args[0].empty()) return fail("AddItem without a command line");
    const std::string path = args[0];
    const std::string title = args.size() > 1 && !args[1].empty() ? args[1] : fs::path(path).filename().string();
    DesktopEntry entry;
    entry.name = title;
    entry.comment = title;
    if (args.size() > 2 && !args[2].empty()) {
        if (!is_document_viewer(args[2])) return fail("unknown viewer: " + args[2]);
        entry.exec = {"xdg-open", path};
        entry.icon = theme_icon_for(path);
    } else {
        entry.exec = {path};
        const fs::path icon = fs::path(path).parent_path() / "Tramorine.svg";
        entry.icon = title == "Tramorine" ? icon.string() : "edit-delete";
    }
    const std::string file = slug(title) + ".desktop";
    const std::string target = tram::paths::join(items_folder(group_), file);
    if (!write_file_atomically(target, format_entry(entry), 0644).ok()) return fail(target + ": cannot be written");
    note(target);
    // Desktop file ids of entries in a subfolder of applications/ carry the folder name.
    const std::string id = std::string(kVendor) + "-" + slug(group_) + "-" + file;
    if (std::find(items_.begin(), items_.end(), id) == items_.end()) items_.push_back(id);
    return write_menu();
}

bool ProgmanInterpreter::write_menu() {
    std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
        xml_text(group_) +
        "</Name>\n"
        "    <Directory>" +
        std::string(kVendor) + "-" + slug(group_) +
        ".directory</Directory>\n"
        "    <Include>\n";
    for (const std::string& id : items_) menu += "      <Filename>" + xml_text(id) + "</Filename>\n";
    menu += "    </Include>\n  </Menu>\n</Menu>\n";
    if (!write_file_atomically(menu_file(group_), menu, 0644).ok())
        return fail(menu_file(group_) + ": cannot be written");
    note(menu_file(group_));
    return true;
}

}  // namespace tram::install
