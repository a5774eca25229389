#pragma once
// A companion never leaves a partial target: it writes to a unique temporary name in the
// target's own folder (same file system, so the final rename is atomic) and renames it over
// the target only once the whole file is written and flushed. Destroying an uncommitted
// TempTarget removes the temporary file, so an existing target stays intact on failure.
// The temporary file is locked as its owner's while the TempTarget lives: one left by a
// process that died is removed when a later batch writes into the folder.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/checked_write.h"
#include "common/leftovers.h"
#include "common/paths.h"

namespace tram {

class TempTarget {
public:
    // suffix keeps the target's extension on the temporary name for libraries that pick
    // the format from the name.
    explicit TempTarget(std::string target, const std::string& suffix = "") : target_(std::move(target)) {
        const std::string folder = paths::folder_or_current(target_);
        remove_dead_targets_once(folder);
        temp_ = create_locked(folder, ".tramorine-", suffix, false, lock_);
        if (temp_.empty()) {
            error_ = errno ? errno : EAGAIN;
            return;
        }
        // Made 0600; the target gets the mode any new file would get.
        ::fchmod(lock_, 0666 & ~process_umask());
        descriptor_ = lock_;
    }
    // The temporary file takes the name innerName, in a private folder beside the target
    // (locked as ours): for writers that store the file's own name in it (a PDF's Title).
    TempTarget(std::string target, const std::string& innerName, bool) : target_(std::move(target)) {
        const std::string folder = paths::folder_or_current(target_);
        remove_dead_targets_once(folder);
        if (innerName.empty() || innerName.find('/') != std::string::npos) {
            error_ = EINVAL;
            return;
        }
        const std::string pattern = create_locked(folder, ".tramorine-", "", true, lock_);
        if (pattern.empty()) {
            error_ = errno ? errno : EAGAIN;
            return;
        }
        std::string path = paths::join(pattern, innerName);
        std::FILE* f = lock_ >= 0 ? std::fopen(path.c_str(), "wx") : nullptr;
        if (!f) {
            error_ = lock_ >= 0 ? errno : EAGAIN;
            ::rmdir(pattern.c_str());
            return;
        }
        std::fclose(f);
        folder_ = pattern;
        temp_ = path;
    }
    TempTarget(const TempTarget&) = delete;
    TempTarget& operator=(const TempTarget&) = delete;
    ~TempTarget() {
        if (!temp_.empty() && !committed_) std::remove(temp_.c_str());
        if (!folder_.empty()) ::rmdir(folder_.c_str());
        if (lock_ >= 0) ::close(lock_);
    }

    bool ok() const { return !temp_.empty(); }
    const std::string& path() const { return temp_; }
    // An open read-write descriptor of the temporary file, valid while the TempTarget lives;
    // -1 for the innerName form (whose file is opened by name).
    int descriptor() const { return descriptor_; }
    // The private folder of the innerName form ("" otherwise).
    const std::string& folder() const { return folder_; }

    // Writes bytes as the whole content of the temporary file, checked to the last byte;
    // commit() flushes them to the disk.
    bool write(const std::string& bytes) {
        if (temp_.empty()) return false;
        if (descriptor_ >= 0) {
            if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0) return fail(errno);
            return write_all(descriptor_, bytes.data(), bytes.size()) || fail(errno);
        }
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        const bool written = write_all(fd, bytes.data(), bytes.size());
        const int error = errno;
        if (::close(fd) != 0 && written) return fail(errno);
        return written || fail(error);
    }

    // Moves the finished temporary file over the target, flushed to the disk first when it
    // replaces a file (a crash then leaves the old file or the new one, never an empty one)
    // or lies on a file system that reports write errors only when flushed. A new name on a
    // local disk is not waited for: its write errors were seen as it was written, and a crash
    // can cost only the file just made. false leaves the target as it was; failure() says why.
    bool commit() {
        if (temp_.empty()) return false;
        if (flushed_first() && !flush()) return false;
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
        committed_ = true;
        return true;
    }

    // Records a write failure of the code that filled the file (an errno); returns false.
    bool fail(int error) {
        if (error_ == 0) error_ = error ? error : EIO;
        return false;
    }
    // Why creating, writing or committing failed ("the disk is full"); empty when nothing did.
    std::string failure() const { return error_ ? write_failure_text(error_) : std::string(); }
    int error() const { return error_; }

private:
    std::string target_;
    std::string temp_;
    std::string folder_;  // the private folder of the innerName form
    bool committed_ = false;
    int error_ = 0;
    int lock_ = -1;        // the owner's lock on the temporary file (or the private folder)
    int descriptor_ = -1;  // the temporary file's, when it is the lock

    bool flush() {
        if (still_ours()) return ::fsync(descriptor_) == 0 || fail(errno);
        // the innerName form, or a tool replaced the file (exiftool -overwrite_original)
        const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        return (fd >= 0 && sync_and_close(fd)) || fail(errno);
    }
    bool flushed_first() const {
        struct stat st;
        if (::stat(target_.c_str(), &st) == 0) return true;
        struct statfs fs;
        const int fd = descriptor_ >= 0 ? descriptor_ : ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        const bool known = fd >= 0 && ::fstatfs(fd, &fs) == 0;
        if (fd >= 0 && fd != descriptor_) ::close(fd);
        if (!known) return true;
        switch (static_cast<unsigned long>(fs.f_type)) {
            case NFS_SUPER_MAGIC:
            case SMB_SUPER_MAGIC:
            case SMB2_SUPER_MAGIC:
            case CIFS_SUPER_MAGIC:
            case FUSE_SUPER_MAGIC:
            case V9FS_MAGIC:
            case CEPH_SUPER_MAGIC:
            case AFS_SUPER_MAGIC:
            case AFS_FS_MAGIC:
            case CODA_SUPER_MAGIC:
                return true;
            default:
                return false;
        }
    }

    // Whether the temporary name still holds the file of our descriptor.
    bool still_ours() const {
        struct stat byName, byFd;
        return descriptor_ >= 0 && ::fstat(descriptor_, &byFd) == 0 && ::stat(temp_.c_str(), &byName) == 0 &&
               byName.st_ino == byFd.st_ino && byName.st_dev == byFd.st_dev;
    }

    // The process's file mode mask, read once: reading it means setting it.
    static mode_t process_umask() {
        static const mode_t mask = [] {
            const mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }();
        return mask;
    }
};

// Writes bytes as the whole new content of target, through a TempTarget. why, when given,
// receives the reason of a failure.
inline bool write_whole_file(const std::string& target, const std::string& bytes, std::string* why = nullptr) {
    TempTarget temp(target);
    const bool ok = temp.write(bytes) && temp.commit();
    if (!ok && why) *why = temp.failure().empty() ? "cannot write " + target : temp.failure();
    return ok;
}

}  // namespace tram
