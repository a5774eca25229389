#include "convert/batch/written_files.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>

#include "convert/engine/paths.h"

namespace tram {
namespace {

int64_t ns(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

WrittenFiles WrittenFiles::before(const std::string& target, std::vector<std::string> prefixes) {
    WrittenFiles w;
    w.target_ = target;
    prefixes.erase(std::remove(prefixes.begin(), prefixes.end(), std::string()), prefixes.end());
    w.prefixes_ = std::move(prefixes);
    struct stat st {};
    if (!target.empty() && ::stat(target.c_str(), &st) == 0) {
        w.existed_ = true;
        w.inode_ = st.st_ino;
        w.changed_ = ns(st.st_ctim);
    }
    // File times come from the coarse clock: a file written right after this call may
    // carry a time before a precise reading of it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    w.start_ = ns(now);
    return w;
}

std::vector<std::string> WrittenFiles::after(const std::set<std::string>& earlier) const {
    struct stat st {};
    if (!target_.empty() && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (!existed_ || st.st_ino != inode_ || ns(st.st_ctim) != changed_))
        return {target_};
    std::vector<std::string> series;
    const std::string folder = paths::folder_of(target_);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (std::none_of(prefixes_.begin(), prefixes_.end(),
                         [&](const std::string& p) { return name.compare(0, p.size(), p) == 0; }))
            continue;
        const std::string path = paths::join(folder, name);
        if (earlier.count(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (ns(st.st_ctim) >= start_) series.push_back(path);
    }
    std::sort(series.begin(), series.end());
    return series;
}

}  // namespace tram
