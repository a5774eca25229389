#pragma once
// Writes whose every failure is seen: short writes are continued, and a failed write,
// flush or close leaves its errno for the caller to report ("the disk is full").
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tram {

// Writes all size bytes to fd; false with errno set when any of them could not be written.
inline bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Flushes a regular file to the disk, then closes fd (always); false with errno set when
// either failed, so a write error the system reports late is seen as well.
inline bool sync_and_close(int fd) {
    struct stat st;
    bool ok = true;
    int error = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) errno = error;
    return ok;
}

// Why writes to fd fail, for a file written by code that does not say (a library or a
// child that ignores its write errors): a block appended and taken back again; 0 when it
// can be written.
inline int probe_write_error(int fd) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return errno;
    static const char block[4096] = {};
    const ssize_t n = ::pwrite(fd, block, sizeof block, end);
    const int error = n == static_cast<ssize_t>(sizeof block) ? 0 : n < 0 ? errno : ENOSPC;
    if (::ftruncate(fd, end) != 0 && error == 0) return errno;
    return error;
}

// What a failed write's errno means to the user.
inline std::string write_failure_text(int error) {
    if (error == ENOSPC || error == EDQUOT) return "the disk is full";
    if (error == EFBIG) return "the file is too large for the disk";
    return std::strerror(error);
}

}  // namespace tram
