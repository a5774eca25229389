#pragma once
// How the window runs its modal dialogs: exec() unless a test put a runner in place that
// drives the dialog by its control ids and returns its result.
#include <functional>

class QDialog;

namespace tram::ui {

int run_modal(QDialog& dialog);
void set_modal_runner(std::function<int(QDialog&)> runner);

}  // namespace tram::ui
