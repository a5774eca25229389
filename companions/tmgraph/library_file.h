#pragma once
// Inside Tmgraph only: an existing file opened by us and named to the library by its
// descriptor, so the library reads exactly that file whatever characters its name holds.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/checked_write.h"

namespace tmgraph::detail {

class LibraryFile {
public:
    // path "": no file (ok() is false). write: the library writes it (it exists already).
    explicit LibraryFile(const std::string& path, bool write = false)
        : fd_(path.empty() ? -1 : ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC)), owned_(true) {}
    // A descriptor the caller holds open for longer (a temporary target's): not closed here.
    struct Borrowed {};
    LibraryFile(int fd, Borrowed) : fd_(fd), owned_(false) {}
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;
    ~LibraryFile() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // By the process's number rather than "self": the library resolves the name for its
    // path policy at every open, and each link less in it is a lookup less.
    std::string name() const { return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd_); }
    // Why writes to the file fail, once the library reported that one did (its errno is gone).
    int write_error() const { return tram::probe_write_error(fd_); }

private:
    int fd_;
    bool owned_;
};

}  // namespace tmgraph::detail
