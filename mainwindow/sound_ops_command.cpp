// Misc > Sound operations...: the run's sound operations, for every sound target (the WAV
// and MP3 dialogs open the same dialog).
#include "mainwindow/main_dialog.h"
#include "mainwindow/window_host.h"
#include "options/sound_ops_dialog.h"

namespace tram::ui {

void MainDialog::cmdSoundOps() {
    if (optionsOpener_) {
        optionsOpener_(options::kSoundOpsDialog, 0);
        return;
    }
    auto options = options_context(ctx_);
    options::run_options_dialog(options::kSoundOpsDialog, 0, options, this);
}

}  // namespace tram::ui
