#pragma once
// The program entry of the converter's window: the single-instance lock, the Settings
// load, the message of a missing installation, the MainDialog until the user quits.
#include <functional>

#include "platform/registry.h"

namespace tram::ui {

class MainDialog;

inline constexpr const char* kNotInstalledText =
    "Tramorine is not correctly installed...\nPlease run the install programm.";

// Needs a QApplication. Returns 0 in every case, as the program does: at once when
// another instance runs (no window, no message) or after the not-installed message, else
// when the window has closed (its close saved the Settings). shown, when given, is called
// with the window once it is shown (tests drive it from there).
int run_converter(Registry& registry, const std::function<void(MainDialog&)>& shown = {});

}  // namespace tram::ui
