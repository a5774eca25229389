#include "mainwindow/selection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "catalogue/format_lists.h"
#include "convert/paths.h"
#include "mainwindow/file_field.h"
#include "platform/prompter.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

// strnicmp over n characters: stops at the end of either text.
bool equal_prefix(const std::string& a, const std::string& b, std::size_t n) {
    return strncasecmp(a.c_str(), b.c_str(), n) == 0;
}

bool starts_with_nocase(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && equal_prefix(text, prefix, n);
}

}  // namespace

int Selection::duplicate_index(const std::string& path) {
    // Paths name the same file only when equal byte for byte (a case-sensitive file system).
    const auto it = std::find(list_.paths.begin(), list_.paths.end(), path);
    if (it == list_.paths.end()) return -1;
    prompter().tell(sink_.owner(), "The file\n" + path + "\nis already selected",
                    PromptIcon::Information);
    return static_cast<int>(it - list_.paths.begin());
}

Selection::AddResult Selection::add(const std::string& path) {
    if (path.size() > kMaxSelectionPath) {
        prompter().tell(sink_.owner(), "The path\n" + path.substr(0, 80) +
                                           "...\nis too long to be converted.",
                        PromptIcon::Error);
        return AddResult::Refused;
    }
    if (duplicate_index(path) >= 0) return AddResult::Duplicate;
    if (list_.count() >= SelectionList::kCapacity) {
        prompter().tell(sink_.owner(),
                        "The selection is full: at most " +
                            std::to_string(SelectionList::kCapacity) +
                            " files can be converted in one batch.",
                        PromptIcon::Error);
        return AddResult::Full;
    }
    sink_.add_line(path);
    list_.paths.push_back(path);
    return AddResult::Added;
}

void Selection::add_from_field(const std::string& folder, const std::string& field) {
    for (const auto& name : ui::field_names(field)) {
        const std::string path = name.starts_with('/') ? paths::collapse_separators(name) : paths::join(folder, name);
        if (add(path) == AddResult::Full) break;
    }
}

void Selection::add_dropped(const std::vector<std::string>& dropped) {
    for (const auto& path : dropped)
        if (add(path) == AddResult::Full) break;
}

void Selection::add_listed(const std::string& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (ui::walk_extension(name).empty()) continue;
        if (add(paths::join(folder, name)) == AddResult::Full) break;
    }
}

std::string Selection::pattern_for_type(const std::string& typeText) {
    // "*.%.3s" of the type text, without the blank that ends a two-letter type ("PS - ...").
    std::string ext = typeText.substr(0, 3);
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return "*." + ext;
}

WalkKind Selection::walk_kind_for_type(const std::string& typeText) {
    if (starts_with_nocase(typeText, "All image files")) return WalkKind::AllImages;
    if (strcasecmp(typeText.c_str(), "All sound files") == 0) return WalkKind::AllSounds;
    return WalkKind::OnePattern;
}

bool Selection::matches(WalkKind kind, const std::string& ext, const std::string& pattern) {
    if (ext.empty()) return false;
    switch (kind) {
        case WalkKind::OnePattern:
            return pattern.size() > 1 && equal_prefix(ext, pattern.substr(1), pattern.size() - 1);
        case WalkKind::AllImages:
            return std::any_of(recursive_image_patterns().begin(), recursive_image_patterns().end(),
                               [&](const std::string& p) {
                                   return equal_prefix(ext, p.substr(1), p.size() - 1);
                               });
        case WalkKind::AllSounds:
            // Over the extension's length: ".sn" is the beginning of "*.snd".
            return std::any_of(recursive_sound_patterns().begin(), recursive_sound_patterns().end(),
                               [&](const std::string& p) {
                                   return equal_prefix(ext, p.substr(1), ext.size());
                               });
    }
    return false;
}

void Selection::walk(const std::string& folder, WalkKind kind, const std::string& pattern) {
    continue_ = true;
    walk_folder(folder, kind, pattern);
}

void Selection::walk_folder(const std::string& folder, WalkKind kind, const std::string& pattern) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    for (; continue_ && !ec && it != end; it.increment(ec)) {
        sink_.keep_alive();
        const std::string name = it->path().filename().string();
        if (name.starts_with('.')) continue;
        std::error_code sec;
        const bool isLink = it->is_symlink(sec);
        if (it->is_directory(sec)) {
            // Symbolic links to folders are not followed: they may lead back up the tree.
            if (!isLink) walk_folder(paths::join(folder, name), kind, pattern);
            continue;
        }
        if (it->is_regular_file(sec)) consider_file(paths::join(folder, name), kind, pattern);
    }
}

void Selection::consider_file(const std::string& path, WalkKind kind, const std::string& pattern) {
    const std::string ext = ui::walk_extension(path);
    if (ext.empty()) return;
    if (matches(kind, ext, pattern)) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (!ec && size != 0) {
            const AddResult r = add(path);
            if (r == AddResult::Full) {
                continue_ = false;
                return;
            }
            if (r == AddResult::Added) sink_.show_count(list_.count());
        } else if (kind == WalkKind::OnePattern) {
            return;  // the one-type walk looks at the keyboard after a file it considered
        }
    } else if (kind == WalkKind::OnePattern) {
        return;
    }
    if (sink_.escape_pressed()) continue_ = false;
}

void Selection::remove(const std::vector<std::string>& highlighted) {
    for (auto it = highlighted.rbegin(); it != highlighted.rend(); ++it) {
        sink_.remove_line(*it);
        const auto entry = std::find(list_.paths.begin(), list_.paths.end(), *it);
        if (entry != list_.paths.end()) list_.paths.erase(entry);
    }
}

void Selection::clear() {
    sink_.clear_lines();
    list_.paths.clear();
}

}  // namespace tram
