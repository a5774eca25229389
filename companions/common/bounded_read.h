#pragma once
// Reads a small file of the user's (a list of names, the Settings) whole, but only when
// it is what it claims: a FIFO with no writer, a device that never ends (/dev/zero) or a
// file too large to be one would otherwise hang the program or fill its memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace tram {

struct BoundedRead {
    std::optional<std::string> text;  // the whole file; nullopt with why
    std::string why;                  // "" when the file is simply not there
    bool missing = false;
};

// What a non-regular file is, in words.
inline const char* file_kind_text(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

// Reads fd to its end, at most limit bytes; why when it is longer or a read fails.
inline std::optional<std::string> read_bounded_fd(int fd, std::size_t limit, std::string* why) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) return text;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            *why = "it is longer than " + std::to_string(limit >> 20) + " MB";
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// path read whole when it is a regular file (or, with pipes, a pipe or FIFO: a list made by
// another program) of at most limit bytes. A FIFO is opened without waiting for a writer
// unless pipes are taken.
inline BoundedRead read_bounded_file(const std::string& path, std::size_t limit, bool pipes = false) {
    BoundedRead r;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        r.missing = errno == ENOENT;
        r.why = std::strerror(errno);
        return r;
    }
    const bool pipe = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(pipes && pipe)) {
        r.why = std::string("it is ") + file_kind_text(st.st_mode) + ", not a file";
        return r;
    }
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
        r.why = "it is longer than " + std::to_string(limit >> 20) + " MB";
        return r;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (pipe ? 0 : O_NONBLOCK));
    if (fd < 0) {
        r.why = std::strerror(errno);
        return r;
    }
    // It may have been replaced between the two looks.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (pipes && S_ISFIFO(st.st_mode)))) {
        r.why = "it is not a regular file";
        ::close(fd);
        return r;
    }
    if (!pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    r.text = read_bounded_fd(fd, limit, &r.why);
    ::close(fd);
    return r;
}

}  // namespace tram
