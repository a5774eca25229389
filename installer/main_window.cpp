#include "installer/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

#include "installer/texts.h"
#include "installer/wizard.h"

namespace tram::install {

void paint_background(QPainter& painter, int width, int height) {
    painter.save();
    // A 512 by 512 logical square over the whole client area, y growing upwards.
    painter.setWindow(0, 0, 512, 512);
    painter.setViewport(0, height, width, -height);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < 256; ++k) painter.fillRect(QRect(k, k, 512 - 2 * k, 512 - 2 * k), QColor(k, 0, 0x93));
    painter.restore();
}

InstallerWindow::InstallerWindow() {
    register_art();
    setWindowTitle(QString::fromUtf8(text::kMainTitle));
    setWindowIcon(QIcon(QStringLiteral(":/installer/icon127.svg")));
}

void InstallerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_background(painter, width(), height());
}

void InstallerWindow::end() {
    if (ended_) return;
    ended_ = true;
    QApplication::beep();
    close();
    QCoreApplication::quit();
}

void InstallerWindow::run(Registry& registry, const std::string& medium) {
    showMaximized();
    WizardHooks hooks;
    hooks.medium = medium;
    hooks.endInstaller = [this] { end(); };
    hooks.endProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    hooks.launch = [](const std::string& program) {
        return QProcess::startDetached(QString::fromStdString(program), {});
    };
    InstallWizard wizard(this, registry, hooks);
    wizard.exec();
    end();
}

}  // namespace tram::install
