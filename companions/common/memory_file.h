#pragma once
// A file in memory, named by a path, for a library that writes through its own stdio and
// does not check every write: it cannot run out of disk half way, and its bytes reach the
// target afterwards through checked writes. Its name (/proc/self/fd/N) also holds nothing
// the library could take for a coder, a frame pattern or a frame list.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/checked_write.h"

namespace tram {

class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("tramorine", MFD_CLOEXEC)) {}
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    off_t size() const { return fd_ >= 0 ? ::lseek(fd_, 0, SEEK_END) : 0; }

    // Copies the whole content into the file at target (created or emptied), flushed and
    // closed; 0, or the errno of the first failure.
    int copy_to(const std::string& target) const {
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0) return errno;
        char buffer[1 << 16];
        int error = 0;
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            if (!write_all(out, buffer, static_cast<std::size_t>(n))) {
                error = errno;
                break;
            }
            at += n;
        }
        if (!sync_and_close(out) && error == 0) error = errno;
        return error;
    }

private:
    int fd_;
};

}  // namespace tram
