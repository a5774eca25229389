#pragma once
// The single-instance lock: a lock file "Tramorine.lock" in $XDG_RUNTIME_DIR (the
// temporary folder when unset or unusable). Held for the object's lifetime; the lock of an
// instance that crashed is taken over.
#include <memory>
#include <string>

class QLockFile;

namespace tram {

class InstanceLock {
public:
    explicit InstanceLock(const std::string& name = "Tramorine");
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another instance holds the lock. True when this process now holds it, and
    // also when no lock file can be made anywhere (the program then runs unguarded rather
    // than never).
    bool acquire();
    const std::string& path() const { return path_; }

private:
    std::string name_;
    std::string path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tram
