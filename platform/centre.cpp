#include "platform/centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tram {

void centre_on_screen(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().isValid() && window->isVisible()
                           ? window->frameGeometry().size()
                           : window->sizeHint().expandedTo(window->size());
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

}  // namespace tram
