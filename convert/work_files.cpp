#include "convert/work_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tram {

namespace fs = std::filesystem;

std::string system_temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<WorkFolder> WorkFolder::create(std::string* error) {
    std::string pattern = system_temp_folder();
    if (pattern != "/") pattern += '/';
    pattern += "tramorine-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = "Tramorine cannot create its work folder in " + system_temp_folder() + ": " +
                     std::strerror(errno);
        return std::nullopt;
    }
    return WorkFolder(pattern + '/');
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

WorkFolder::~WorkFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void WorkFolder::clear() const {
    if (path_.empty()) return;
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

}  // namespace tram
