#include "mainwindow/program.h"

#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>

#include "convert/batch/batch_state.h"
#include "mainwindow/main_dialog.h"
#include "convert/batch/session_options.h"
#include "platform/instance_lock.h"
#include "platform/prompter.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace tram::ui {

int run_converter(Registry& registry, const std::function<void(MainDialog&)>& shown) {
    InstanceLock lock;
    // A second start brings the open window up instead of a silent exit: it touches a
    // file beside the lock, which the running instance watches.
    const bool first = lock.acquire();
    const QString wake = QString::fromStdString(lock.path() + ".raise");
    if (!first) {
        QFile signal(wake);
        if (signal.open(QIODevice::WriteOnly | QIODevice::Append)) signal.write("raise\n");
        return 0;
    }
    {
        QFile signal(wake);
        if (signal.open(QIODevice::WriteOnly | QIODevice::Truncate)) signal.close();
    }

    Settings settings;  // cleared
    if (settings_store(settings, kSettingsLoad, registry) == 1) {
        prompter().tell(nullptr, kNotInstalledText, PromptIcon::Error);
        return 0;
    }

    BatchState batch;
    SessionOptions session;
    WindowContext context{settings, batch, session, [&] { settings_store(settings, kSettingsSave, registry); }};
    MainDialog window(context);
    QEventLoop loop;
    QObject::connect(&window, &MainDialog::closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.show();
    QFileSystemWatcher watcher;
    watcher.addPath(wake);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &window, [&](const QString& file) {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
        // Truncated on every start, the file may have been replaced: watch it again.
        if (!watcher.files().contains(file)) watcher.addPath(file);
    });
    if (shown) QTimer::singleShot(0, &window, [&] { shown(window); });
    loop.exec();
    return 0;
}

}  // namespace tram::ui
