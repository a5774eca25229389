#include "mainwindow/selection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "catalogue/format_lists.h"
#include "companions/common/paths.h"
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

bool is_existing_file(QWidget* owner, const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return true;
    prompter().tell(owner, "The file\n" + path + "\nwas not found.", PromptIcon::Error);
    return false;
}

void Selection::sync_index() {
    if (indexed_ == list_.paths.size()) return;
    index_.clear();
    index_.reserve(list_.paths.size());
    for (const auto& p : list_.paths) ++index_[p];
    indexed_ = list_.paths.size();
}

bool Selection::is_duplicate(const std::string& path) {
    // Paths name the same file only when equal byte for byte (a case-sensitive file system).
    sync_index();
    if (!index_.count(path)) return false;
    prompter().tell(sink_.owner(), "The file\n" + path + "\nis already selected", PromptIcon::Information);
    return true;
}

Selection::AddResult Selection::add(const std::string& path) {
    if (path.size() > kMaxSelectionPath) {
        prompter().tell(sink_.owner(), "The path\n" + path.substr(0, 80) + "...\nis too long to be converted.",
                        PromptIcon::Error);
        return AddResult::Refused;
    }
    if (is_duplicate(path)) return AddResult::Duplicate;
    if (list_.count() >= kMaxSelected) {
        prompter().tell(
            sink_.owner(),
            "The selection is full: at most " + std::to_string(kMaxSelected) + " files can be converted in one batch.",
            PromptIcon::Error);
        return AddResult::Full;
    }
    sink_.add_line(path);
    removed_.clear();
    list_.paths.push_back(path);
    ++index_[path];
    ++indexed_;
    return AddResult::Added;
}

void Selection::add_from_field(const std::string& folder, const std::string& field) {
    for (const auto& name : ui::field_names(field)) {
        const std::string path = name.starts_with('/') ? paths::collapse_separators(name) : paths::join(folder, name);
        if (!is_existing_file(sink_.owner(), path)) continue;
        if (add(path) == AddResult::Full) break;
    }
}

bool Selection::add_found(const std::vector<std::string>& found, const std::string& tree) {
    for (const auto& path : found) {
        const AddResult r = add(path);
        if (r == AddResult::Full) return false;
        if (r == AddResult::Added && !tree.empty()) list_.treeRoots[path] = tree;
    }
    return true;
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

void Selection::remove(const std::vector<std::string>& highlighted) {
    // No two entries with a line hold the same path: every entry of a highlighted path goes.
    sync_index();
    const std::unordered_set<std::string> gone(highlighted.begin(), highlighted.end());
    removed_.clear();
    for (const auto& p : gone) {
        if (!index_.count(p)) continue;
        const auto root = list_.treeRoots.find(p);
        removed_.emplace_back(p, root == list_.treeRoots.end() ? std::string() : root->second);
    }
    sink_.remove_lines(gone);
    std::erase_if(list_.paths, [&](const std::string& p) { return gone.count(p) != 0; });
    for (const auto& p : gone) {
        index_.erase(p);
        list_.treeRoots.erase(p);
    }
    indexed_ = list_.paths.size();
}

bool Selection::undo_remove() {
    if (removed_.empty()) return false;
    sync_index();
    for (const auto& [path, root] : removed_) {
        if (index_.count(path)) continue;
        list_.paths.push_back(path);
        if (!root.empty()) list_.treeRoots[path] = root;
        ++index_[path];
    }
    indexed_ = list_.paths.size();
    removed_.clear();
    sink_.restore_lines();
    return true;
}

void Selection::order_as(const std::vector<std::string>& shown) {
    std::unordered_map<std::string, std::size_t> place;
    place.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) place.emplace(shown[i], i);
    std::stable_sort(list_.paths.begin(), list_.paths.end(), [&](const std::string& a, const std::string& b) {
        const auto ia = place.find(a), ib = place.find(b);
        const std::size_t pa = ia == place.end() ? shown.size() : ia->second;
        const std::size_t pb = ib == place.end() ? shown.size() : ib->second;
        return pa < pb;
    });
}

void Selection::clear() {
    removed_.clear();
    sink_.clear_lines();
    list_.paths.clear();
    list_.treeRoots.clear();
    index_.clear();
    indexed_ = 0;
}

}  // namespace tram
