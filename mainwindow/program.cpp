#include "mainwindow/program.h"

#include <QApplication>
#include <QTimer>

#include "convert/batch_state.h"
#include "mainwindow/main_dialog.h"
#include "convert/session_options.h"
#include "platform/instance_lock.h"
#include "platform/prompter.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace tram::ui {

int run_converter(Registry& registry, const std::function<void(MainDialog&)>& shown) {
    InstanceLock lock;
    if (!lock.acquire()) return 0;

    Settings settings;  // cleared
    if (settings_store(settings, kSettingsLoad, registry) == 1) {
        prompter().tell(nullptr, kNotInstalledText, PromptIcon::Error);
        return 0;
    }

    BatchState batch;
    SessionOptions session;
    WindowContext context{settings, batch, session,
                          [&] { settings_store(settings, kSettingsSave, registry); }};
    MainDialog window(context);
    QEventLoop loop;
    QObject::connect(&window, &MainDialog::closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.show();
    if (shown) QTimer::singleShot(0, &window, [&] { shown(window); });
    loop.exec();
    return 0;
}

}  // namespace tram::ui
