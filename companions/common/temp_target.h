#pragma once
// A companion never leaves a partial target: it writes to a unique temporary name in the
// target's own folder (same file system, so the final rename is atomic) and renames it over
// the target only once the whole file is written. Destroying an uncommitted TempTarget
// removes the temporary file, so an existing target stays intact on failure.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tram {

class TempTarget {
public:
    // suffix keeps the target's extension on the temporary name for libraries that pick
    // the format from the name.
    explicit TempTarget(std::string target, const std::string& suffix = "")
        : target_(std::move(target)) {
        std::string folder = ".";
        if (auto slash = target_.rfind('/'); slash != std::string::npos)
            folder = slash == 0 ? "/" : target_.substr(0, slash);
        std::string pattern = folder + (folder.back() == '/' ? "" : "/") + ".tramorine-XXXXXX" + suffix;
        int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
        if (fd >= 0) {
            // mkstemps creates 0600; the target gets the mode any new file would get.
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
            ::close(fd);
            temp_ = pattern;
        }
    }
    // The temporary file takes the name innerName, in a private folder beside the target:
    // for writers that store the file's own name in it (a PDF's Title).
    TempTarget(std::string target, const std::string& innerName, bool)
        : target_(std::move(target)) {
        std::string folder = ".";
        if (auto slash = target_.rfind('/'); slash != std::string::npos)
            folder = slash == 0 ? "/" : target_.substr(0, slash);
        std::string pattern = folder + (folder.back() == '/' ? "" : "/") + ".tramorine-XXXXXX";
        if (innerName.empty() || innerName.find('/') != std::string::npos || !::mkdtemp(pattern.data())) return;
        std::string path = pattern + "/" + innerName;
        std::FILE* f = std::fopen(path.c_str(), "wx");
        if (!f) {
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
    }

    bool ok() const { return !temp_.empty(); }
    const std::string& path() const { return temp_; }

    // Moves the finished temporary file over the target. false leaves the target as it was.
    bool commit() {
        if (temp_.empty() || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
        committed_ = true;
        return true;
    }

private:
    std::string target_;
    std::string temp_;
    std::string folder_;  // the private folder of the innerName form
    bool committed_ = false;
};

// Writes bytes as the whole new content of target, through a TempTarget.
inline bool write_whole_file(const std::string& target, const std::string& bytes) {
    TempTarget temp(target);
    if (!temp.ok()) return false;
    std::FILE* out = std::fopen(temp.path().c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fclose(out) == 0 && written;
    return written && temp.commit();
}

}  // namespace tram
