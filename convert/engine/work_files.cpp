#include "convert/engine/work_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include "common/leftovers.h"

namespace tram {

namespace fs = std::filesystem;

std::string system_temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void remove_dead_work_folders() {
    static std::once_flag once;
    std::call_once(once, [] {
        remove_dead_leftovers(system_temp_folder(), "tramorine-", 6, false, true);
        remove_dead_unnamed(system_temp_folder(), "tramorine-", false);
    });
}

std::optional<WorkFolder> WorkFolder::create(std::string* error) {
    remove_dead_work_folders();
    // Locked for as long as the batch lives: a later start sees it has an owner.
    int lock = -1;
    const std::string path = create_locked(system_temp_folder(), "tramorine-", "", true, lock);
    if (path.empty()) {
        if (error)
            *error = "Tramorine cannot create its work folder in " + system_temp_folder() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return WorkFolder(path + '/', lock);
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
        if (lock_ >= 0) ::close(lock_);
        path_ = std::move(other.path_);
        lock_ = other.lock_;
        other.path_.clear();
        other.lock_ = -1;
    }
    return *this;
}

WorkFolder::~WorkFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (lock_ >= 0) ::close(lock_);
}

bool WorkFolder::clear() const {
    if (path_.empty()) return false;
    std::error_code ec;
    bool all = true;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code failed;
        fs::remove_all(it->path(), failed);
        all = all && !failed;
    }
    return all && !ec;
}

}  // namespace tram
