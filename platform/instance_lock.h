#pragma once
// The single-instance lock: a lock file "Tramorine.lock" in $XDG_RUNTIME_DIR (the
// temporary folder when unset). Held for the object's lifetime; the lock of an instance
// that crashed is taken over.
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

    // True when this process now holds the lock; false when another instance runs.
    bool acquire();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tram
