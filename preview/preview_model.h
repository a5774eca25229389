#pragma once
// The preview of the highlighted file, without widgets: each file is decoded by the
// program tramorine-preview in a process of its own, so that the window's thread never
// waits, a highlight that moves on kills the decoding at once, and a library that
// crashes or runs away costs only the preview. The last few previews are kept.
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <list>
#include <memory>

#include "preview/preview_info.h"

class QProcess;
class QTimer;

namespace tram::preview {

class PreviewModel : public QObject {
    Q_OBJECT
public:
    enum class State {
        Empty,    // nothing highlighted
        Waiting,  // decoding, for less than the reading delay
        Reading,  // decoding for longer: the pane says "Reading…"
        Ready,    // info() holds the preview
    };
    struct Options {
        QString program;  // empty: tramorine-preview beside the running program
        int cacheSize = 8;
        int readingDelayMs = 250;
        int timeLimitMs = 120000;
    };

    explicit PreviewModel(QObject* parent = nullptr);
    PreviewModel(Options options, QObject* parent = nullptr);
    ~PreviewModel() override;

    // The highlight moved to path ("" for none): a decoding of another file stops.
    void show(const QString& path);
    const QString& path() const { return path_; }
    State state() const { return state_; }
    // The preview of path() when state() is Ready.
    const PreviewInfo& info() const { return info_; }
    int cachedCount() const { return static_cast<int>(cache_.size()); }

signals:
    void changed();

private:
    struct Entry {
        QString key;
        PreviewInfo info;
        QString folder;
    };
    void start(const QString& key);
    void finished(bool exited, bool notStarted);
    void cancel();
    void keep(Entry entry);
    void setState(State state);

    Options options_;
    QTemporaryDir root_;
    std::list<Entry> cache_;  // most recent first
    QString path_, key_, folder_;
    PreviewInfo info_;
    State state_ = State::Empty;
    QProcess* process_ = nullptr;
    QTimer* readingTimer_ = nullptr;
    QTimer* limitTimer_ = nullptr;
    int serial_ = 0;
};

// The decoding program models use when their options name none (tests run it from the
// build folder); empty: tramorine-preview beside the running program.
void set_preview_program(const QString& program);

// What the file at path is now (name, size, time): a changed file is decoded anew.
QString cache_key(const QString& path);

}  // namespace tram::preview
