#include "mainwindow/folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "catalogue/format_lists.h"
#include "companions/common/paths.h"
#include "mainwindow/file_field.h"

namespace fs = std::filesystem;

namespace tram {
namespace {

// strnicmp over n characters: stops at the end of either text.
bool equal_prefix(const std::string& a, const std::string& b, std::size_t n) {
    return strncasecmp(a.c_str(), b.c_str(), n) == 0;
}

struct Walker {
    WalkKind kind;
    const std::string& pattern;
    const WalkHooks& hooks;
    bool going = true;

    void folder(const std::string& path) {
        std::error_code ec;
        fs::directory_iterator it(path.empty() ? "." : path, ec), end;
        for (; going && !ec && it != end; it.increment(ec)) {
            if (hooks.halt && hooks.halt->load(std::memory_order_relaxed)) {
                going = false;
                return;
            }
            const std::string name = it->path().filename().string();
            if (name.starts_with('.')) continue;
            std::error_code sec;
            const bool isLink = it->is_symlink(sec);
            if (it->is_directory(sec)) {
                if (!isLink) folder(paths::join(path, name));
                continue;
            }
            if (it->is_regular_file(sec)) file(paths::join(path, name), *it);
        }
    }

    void file(const std::string& path, const fs::directory_entry& entry) {
        if (!walk_matches(kind, ui::walk_extension(path), pattern)) return;
        std::error_code ec;
        const auto size = entry.file_size(ec);
        if (!ec && size != 0 && hooks.found && !hooks.found(path)) going = false;
    }
};

}  // namespace

bool walk_matches(WalkKind kind, const std::string& ext, const std::string& pattern) {
    if (ext.empty()) return false;
    switch (kind) {
        case WalkKind::OnePattern:
            return pattern.size() > 1 && equal_prefix(ext, pattern.substr(1), pattern.size() - 1);
        case WalkKind::AllImages:
            return std::any_of(recursive_image_patterns().begin(), recursive_image_patterns().end(),
                               [&](const std::string& p) { return equal_prefix(ext, p.substr(1), p.size() - 1); });
        case WalkKind::AllSounds:
            // Over the extension's length: ".sn" is the beginning of "*.snd".
            return std::any_of(recursive_sound_patterns().begin(), recursive_sound_patterns().end(),
                               [&](const std::string& p) { return equal_prefix(ext, p.substr(1), ext.size()); });
    }
    return false;
}

void walk_tree(const std::string& folder, WalkKind kind, const std::string& pattern, const WalkHooks& hooks) {
    Walker{kind, pattern, hooks}.folder(folder);
}

TreeWalk::TreeWalk(std::string folder, WalkKind kind, std::string pattern) : folder_(folder) {
    thread_ = std::thread([this, folder = std::move(folder), kind, pattern = std::move(pattern)] {
        WalkHooks hooks;
        hooks.found = [this](const std::string& path) {
            const std::lock_guard lock(mutex_);
            found_.push_back(path);
            return true;
        };
        hooks.halt = &stop_;
        walk_tree(folder, kind, pattern, hooks);
        done_.store(true);
    });
}

TreeWalk::~TreeWalk() { stop(); }

std::vector<std::string> TreeWalk::take() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(found_);
    return out;
}

void TreeWalk::stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

}  // namespace tram
