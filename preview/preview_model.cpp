#include "preview/preview_model.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include "companions/common/parent_death.h"

namespace tram::preview {

namespace {

constexpr const char* kInfoName = "preview.json";

QString& program_override() {
    static QString program;
    return program;
}

// Kills the decoding and whatever it started (netpbm, Ghostscript ...): it runs in a
// process group of its own.
void kill_group(QProcess* process) {
    const qint64 pid = process->processId();
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace

void set_preview_program(const QString& program) { program_override() = program; }

QString cache_key(const QString& path) {
    const QFileInfo fi(path);
    return QStringLiteral("%1\n%2\n%3")
        .arg(fi.absoluteFilePath())
        .arg(fi.size())
        .arg(fi.lastModified().toMSecsSinceEpoch());
}

PreviewModel::PreviewModel(QObject* parent) : PreviewModel(Options{}, parent) {}

PreviewModel::PreviewModel(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      root_(QDir::tempPath() + QStringLiteral("/tramorine-preview-XXXXXX")) {
    if (options_.program.isEmpty()) options_.program = program_override();
    if (options_.program.isEmpty())
        options_.program = QCoreApplication::applicationDirPath() + QStringLiteral("/tramorine-preview");
    readingTimer_ = new QTimer(this);
    readingTimer_->setSingleShot(true);
    connect(readingTimer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Waiting) setState(State::Reading);
    });
    limitTimer_ = new QTimer(this);
    limitTimer_->setSingleShot(true);
    connect(limitTimer_, &QTimer::timeout, this, [this] {
        if (!process_) return;
        const QString key = key_;
        cancel();
        PreviewInfo info;
        info.kind = Kind::Unreadable;
        info.path = path_;
        info.reason = QStringLiteral("reading the file takes too long: the preview gave up");
        keep({key, info, {}});
    });
}

PreviewModel::~PreviewModel() { cancel(); }

void PreviewModel::setState(State state) {
    state_ = state;
    emit changed();
}

void PreviewModel::show(const QString& path) {
    if (path == path_ && state_ != State::Empty) return;
    cancel();
    path_ = path;
    info_ = {};
    if (path.isEmpty()) return setState(State::Empty);
    key_ = cache_key(path);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->key != key_) continue;
        cache_.splice(cache_.begin(), cache_, it);
        info_ = cache_.front().info;
        return setState(State::Ready);
    }
    start(key_);
}

void PreviewModel::start(const QString& key) {
    folder_ = root_.filePath(QString::number(++serial_));
    QDir().mkpath(folder_);
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    // Its own process group, and it dies with the window even when the window is killed.
    process_->setChildProcessModifier([parent = ::getpid()] {
        ::setpgid(0, 0);
        if (!die_with_parent(parent)) ::_exit(127);
    });
    connect(process_, &QProcess::finished, this, [this, key](int code, QProcess::ExitStatus status) {
        if (key == key_) finished(code == 0 && status == QProcess::NormalExit, false);
    });
    connect(process_, &QProcess::errorOccurred, this, [this, key](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && key == key_) finished(false, true);
    });
    state_ = State::Waiting;
    emit changed();
    process_->start(options_.program, {path_, folder_});
    readingTimer_->start(options_.readingDelayMs);
    limitTimer_->start(options_.timeLimitMs);
}

void PreviewModel::finished(bool exited, bool notStarted) {
    readingTimer_->stop();
    limitTimer_->stop();
    QProcess* done = process_;
    process_ = nullptr;
    if (done) done->deleteLater();
    PreviewInfo info;
    QFile file(QDir(folder_).filePath(QLatin1String(kInfoName)));
    if (exited && file.open(QIODevice::ReadOnly)) {
        info = from_json(QJsonDocument::fromJson(file.readAll()).object());
    } else {
        info.kind = Kind::Unreadable;
        info.reason = notStarted ? QStringLiteral("the preview program %1 cannot be started").arg(options_.program)
                                 : QStringLiteral("the file cannot be read: its decoding stopped");
    }
    info.path = path_;
    keep({key_, info, folder_});
    folder_.clear();
}

void PreviewModel::keep(Entry entry) {
    info_ = entry.info;
    cache_.push_front(std::move(entry));
    while (static_cast<int>(cache_.size()) > std::max(1, options_.cacheSize)) {
        if (!cache_.back().folder.isEmpty()) QDir(cache_.back().folder).removeRecursively();
        cache_.pop_back();
    }
    setState(State::Ready);
}

void PreviewModel::cancel() {
    readingTimer_->stop();
    limitTimer_->stop();
    if (process_) {
        QProcess* p = process_;
        process_ = nullptr;
        p->disconnect(this);
        kill_group(p);
        p->waitForFinished(2000);  // SIGKILL: the process is gone at once
        delete p;
    }
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
    folder_.clear();
}

}  // namespace tram::preview
