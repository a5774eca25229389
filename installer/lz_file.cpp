#include "installer/lz_file.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "companions/common/paths.h"

namespace tram::install {

namespace {

constexpr std::array<unsigned char, 8> kSzddSignature = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// A new empty file "<folder>/.tm-XXXXXX"; empty on failure.
std::string make_temporary(const std::string& folder, std::string* reason) {
    std::string name = tram::paths::join(folder, ".tm-install-XXXXXX");
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *reason = name + ": " + std::strerror(errno);
        return {};
    }
    ::close(fd);
    return name;
}

bool copy_plain(const std::string& source, const std::string& target, std::string* reason) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    Fd out(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (in.fd < 0 || out.fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            *reason = std::string("read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                *reason = std::string("write: ") + std::strerror(errno);
                return false;
            }
            done += w;
        }
    }
    if (::fsync(out.fd) != 0) {
        *reason = std::string("fsync: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool expand_szdd(const std::string& source, const std::string& target, std::string* reason) {
    std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor*)> lz(mspack_create_szdd_decompressor(nullptr),
                                                                            mspack_destroy_szdd_decompressor);
    if (!lz) {
        *reason = "libmspack: no SZDD decompressor";
        return false;
    }
    msszddd_header* header = lz->open(lz.get(), source.c_str());
    if (!header) {
        *reason = "libmspack: cannot open (error " + std::to_string(lz->last_error(lz.get())) + ")";
        return false;
    }
    const off_t expected = header->length;
    const int rc = lz->extract(lz.get(), header, target.c_str());
    lz->close(lz.get(), header);
    if (rc != MSPACK_ERR_OK) {
        *reason = "libmspack: expansion failed (error " + std::to_string(rc) + ")";
        return false;
    }
    // The decompressor stops quietly at the end of a cut-short file: the length in the
    // header tells whether everything arrived.
    struct stat st {};
    Fd out(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (out.fd < 0 || ::fstat(out.fd, &st) != 0 || ::fsync(out.fd) != 0) {
        *reason = std::string("fsync: ") + std::strerror(errno);
        return false;
    }
    if (st.st_size != expected) {
        *reason = "expanded to " + std::to_string(st.st_size) + " bytes of " + std::to_string(expected);
        return false;
    }
    return true;
}

bool readable(const std::string& path, std::string* reason) {
    struct stat st {};
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = "not a regular file";
        return false;
    }
    return true;
}

}  // namespace

bool is_szdd(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::array<unsigned char, 8> head{};
    return fd.fd >= 0 && ::read(fd.fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
           head == kSzddSignature;
}

std::string lz_expand_to_temporary(const std::string& source, const std::string& folder, CopyOutcome* outcome) {
    *outcome = {};
    if (!readable(source, &outcome->reason)) {
        outcome->failed = CopyStep::OpenSource;
        return {};
    }
    std::string temporary = make_temporary(folder, &outcome->reason);
    if (temporary.empty()) {
        outcome->failed = CopyStep::CreateTarget;
        return {};
    }
    const bool copied = is_szdd(source) ? expand_szdd(source, temporary, &outcome->reason)
                                        : copy_plain(source, temporary, &outcome->reason);
    if (!copied) {
        ::unlink(temporary.c_str());
        outcome->failed = CopyStep::Copy;
        return {};
    }
    return temporary;
}

CopyOutcome lz_copy(const std::string& source, const std::string& target, unsigned mode) {
    CopyOutcome outcome;
    const std::string temporary = lz_expand_to_temporary(source, tram::paths::folder_or_current(target), &outcome);
    if (temporary.empty()) return outcome;
    if (::chmod(temporary.c_str(), mode) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        outcome.failed = CopyStep::Copy;
        outcome.reason = target + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    return outcome;
}

CopyOutcome write_file_atomically(const std::string& target, const std::string& data, unsigned mode) {
    CopyOutcome outcome;
    const std::string temporary = make_temporary(tram::paths::folder_or_current(target), &outcome.reason);
    if (temporary.empty()) {
        outcome.failed = CopyStep::CreateTarget;
        return outcome;
    }
    Fd out(::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    bool ok = out.fd >= 0;
    for (size_t done = 0; ok && done < data.size();) {
        const ssize_t w = ::write(out.fd, data.data() + done, data.size() - done);
        ok = w > 0;
        if (ok) done += static_cast<size_t>(w);
    }
    ok = ok && ::fsync(out.fd) == 0 && ::chmod(temporary.c_str(), mode) == 0 &&
         ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        outcome.failed = CopyStep::Copy;
        outcome.reason = target + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    return outcome;
}

}  // namespace tram::install
