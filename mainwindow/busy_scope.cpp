#include "mainwindow/busy_scope.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace tram {
namespace {
BusyScope*& innermost() {
    static BusyScope* s = nullptr;
    return s;
}
}  // namespace

BusyScope::BusyScope(QWidget* held) : outer_(innermost()), held_(held) {
    innermost() = this;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::instance()->installEventFilter(this);
}

BusyScope::~BusyScope() {
    // Keys pressed while the work ran are its own, also those still on their way: none
    // reaches a window after it (a second Escape must not close the main window).
    if (innermost() == this) {
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        keys_.clear();
    }
    QCoreApplication::instance()->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    innermost() = outer_;
}

BusyScope* BusyScope::current() { return innermost(); }

void BusyScope::pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::optional<int> BusyScope::take_key() {
    pump();
    if (keys_.empty()) return std::nullopt;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

namespace {

// A dialog or message box opened during the work (an "already selected" message, the
// file-exists dialog) is used normally.
bool belongs_to_modal(QObject* watched) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == modal;
    if (watched->isWindowType()) return watched == modal->windowHandle();
    return false;
}

}  // namespace

bool BusyScope::eventFilter(QObject* watched, QEvent* event) {
    // Only the innermost scope collects; an outer one lets its inner scope see the keys.
    if (innermost() != this) return false;
    if (belongs_to_modal(watched)) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Taken where it first arrives (the window or a widget) and consumed there.
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) keys_.push_back(key->key());
            return true;
        }
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return true;
        case QEvent::Close:
            // Only the window whose command runs must stay; dialogs close as usual.
            if (held_ && (watched == held_ || watched == held_->windowHandle())) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace tram
