#include "platform/instance_lock.h"

#include <QDir>
#include <QLockFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace tram {

namespace {

std::unique_ptr<QLockFile> make_lock(const QString& file) {
    auto lock = std::make_unique<QLockFile>(file);
    // An instance runs for hours: only a dead owner makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name) : name_(name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString folder = (runtime && *runtime) ? QString::fromLocal8Bit(runtime) : QDir::tempPath();
    path_ = QDir(folder).filePath(QString::fromStdString(name) + ".lock").toStdString();
    lock_ = make_lock(QString::fromStdString(path_));
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire() {
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    if (lock_->error() == QLockFile::LockFailedError) return false;
    // The runtime folder is unusable: the temporary folder, one lock per user.
    path_ = QDir(QDir::tempPath())
                .filePath(QStringLiteral("%1-%2.lock").arg(QString::fromStdString(name_)).arg(getuid()))
                .toStdString();
    lock_ = make_lock(QString::fromStdString(path_));
    if (lock_->tryLock(0)) return true;
    return lock_->error() != QLockFile::LockFailedError;
}

}  // namespace tram
