#pragma once
// Temporary files and folders of ours whose owner died (kill -9, a crash, a power cut). An
// owner holds an exclusive lock on its temporary file or folder for as long as it lives;
// one that can be locked by someone else has no owner left and is removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths.h"  // beside this header: it is included from outside the companions too

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace tram {

// Takes the owner's lock on fd; false when another process holds it.
inline bool take_owner_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Takes the owner's lock on fd, the descriptor of what path names: fd when path is still that
// file or folder once locked (nobody removed it between its creation and the lock), else -1
// with fd closed.
inline int lock_if_still_named(int fd, const std::string& path) {
    struct stat byName, byFd;
    if (!take_owner_lock(fd) || ::fstat(fd, &byFd) != 0 || ::stat(path.c_str(), &byName) != 0 ||
        byName.st_ino != byFd.st_ino || byName.st_dev != byFd.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens path and takes its owner's lock: fd >= 0 when path is still the file just created
// (nobody removed it between its creation and the lock), else -1.
inline int lock_created(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW);
    return fd < 0 ? -1 : lock_if_still_named(fd, path);
}

// Creates in folder a file (or, with an empty suffix, a folder) of ours named prefix, six
// random characters and suffix, already under its owner's lock: it is made under a name that
// no sweep takes (prefix + "new-..."), locked, and only then renamed, so that a sweep by
// another process never finds it without its owner. lock receives the lock's descriptor;
// "" with errno set when nothing could be made.
inline std::string create_locked(const std::string& folder, const std::string& prefix, const std::string& suffix,
                                 bool isFolder, int& lock) {
    lock = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string made = paths::join(folder, prefix + "new-XXXXXX" + suffix);
        int fd = -1;
        if (isFolder) {
            if (!::mkdtemp(made.data())) return {};
            fd = lock_created(made, true);
        } else {
            // The descriptor that created the file is the lock: the file is never opened again.
            const int created = ::mkostemps(made.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
            if (created < 0) return {};
            fd = lock_if_still_named(created, made);
        }
        const std::string path = paths::join(folder, prefix + made.substr(made.size() - suffix.size() - 6, 6) + suffix);
        if (fd >= 0 && ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            lock = fd;
            return path;
        }
        if (fd >= 0) ::close(fd);
        if (isFolder)
            ::rmdir(made.c_str());
        else
            ::unlink(made.c_str());
    }
    errno = EAGAIN;
    return {};
}

// Whether name is one of ours: prefix followed by exactly `random` characters and then
// nothing but an extension (".png") when extension is allowed.
inline bool is_leftover_name(const std::string& name, const std::string& prefix, std::size_t random, bool extension) {
    if (name.size() < prefix.size() + random || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size() + random);
    return rest.empty() || (extension && rest[0] == '.' && rest.find('/') == std::string::npos);
}

// Removes, in folder, the entries named prefix + `random` characters (+ an extension when
// allowed) that are of the kind asked for and whose owner is gone.
inline void remove_dead_leftovers(const std::string& folder, const std::string& prefix, std::size_t random,
                                  bool extension, bool folders, time_t minimumAge = 0) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!is_leftover_name(name, prefix, random, extension)) continue;
        const std::string path = paths::join(folder, name);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || (folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) continue;
        if (minimumAge > 0 && ::time(nullptr) - st.st_mtime < minimumAge) continue;
        const int fd = ::open(path.c_str(), (folders ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat held;
        // Locked, and the name still the same file: it has no owner left.
        if (take_owner_lock(fd) && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino) {
            std::error_code ec;
            if (folders)
                std::filesystem::remove_all(path, ec);
            else
                ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// What create_locked made but never renamed: its maker died in between. Such an entry is
// locked within moments of its creation, so only those a minute old are taken.
inline void remove_dead_unnamed(const std::string& folder, const std::string& prefix, bool extension) {
    remove_dead_leftovers(folder, prefix + "new-", 6, extension, false, 60);
    remove_dead_leftovers(folder, prefix + "new-", 6, false, true, 60);
}

// The hidden temporary targets (".tramorine-XXXXXX.ext", and the private folders
// ".tramorine-XXXXXX") of dead writers in folder.
inline void remove_dead_targets(const std::string& folder) {
    remove_dead_leftovers(folder, ".tramorine-", 6, true, false);
    remove_dead_leftovers(folder, ".tramorine-", 6, false, true);
    remove_dead_unnamed(folder, ".tramorine-", true);
}

// The same once per folder and process: the first time a batch writes there again.
inline void remove_dead_targets_once(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    remove_dead_targets(folder);
}

}  // namespace tram
