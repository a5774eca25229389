#include "mainwindow/modal.h"

#include <QDialog>

#include <utility>

#include "platform/centre.h"

namespace tram::ui {
namespace {
std::function<int(QDialog&)>& runner() {
    static std::function<int(QDialog&)> r;
    return r;
}
}  // namespace

int run_modal(QDialog& dialog) {
    dialog.adjustSize();
    centre_on_screen(&dialog);
    if (runner()) return runner()(dialog);
    return dialog.exec();
}

void set_modal_runner(std::function<int(QDialog&)> r) { runner() = std::move(r); }

}  // namespace tram::ui
