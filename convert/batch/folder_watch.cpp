#include "convert/batch/folder_watch.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace tram {

FolderWatch::FolderWatch(std::string folder, std::function<bool(const std::string&)> accept,
                         std::chrono::milliseconds settle)
    : folder_(std::move(folder)), accept_(std::move(accept)), settle_(settle) {}

std::vector<std::string> FolderWatch::poll(Clock::time_point now) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec), end;
    if (ec) {
        error_ = "the folder " + folder_ + " cannot be read: " + ec.message();
        return {};
    }
    error_.clear();
    std::map<std::string, Seen> present;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        const std::string path = it->path().string();
        if (name.empty() || name[0] == '.' || ignored_.count(path)) continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (accept_ && !accept_(path)) continue;
        const int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        Seen now_seen{static_cast<uint64_t>(st.st_size), modified, now, false};
        if (auto old = seen_.find(path); old != seen_.end()) {
            // Unchanged: it keeps the time it has been so, and whether it was taken so.
            if (old->second.size == now_seen.size && old->second.modified == modified) now_seen = old->second;
        }
        present[path] = now_seen;
    }
    seen_ = std::move(present);  // files gone are forgotten
    std::vector<std::string> ready;
    for (auto& [path, seen] : seen_) {
        if (seen.taken || now - seen.since < settle_) continue;
        seen.taken = true;
        ready.push_back(path);
    }
    return ready;
}

}  // namespace tram
