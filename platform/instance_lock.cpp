#include "platform/instance_lock.h"

#include <QDir>
#include <QLockFile>
#include <QString>

#include <cstdlib>

namespace tram {

InstanceLock::InstanceLock(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString folder = (runtime && *runtime) ? QString::fromLocal8Bit(runtime) : QDir::tempPath();
    path_ = QDir(folder).filePath(QString::fromStdString(name) + ".lock").toStdString();
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(path_));
    // An instance runs for hours: only a dead owner makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire() {
    if (lock_->isLocked()) return true;
    return lock_->tryLock(0);
}

}  // namespace tram
