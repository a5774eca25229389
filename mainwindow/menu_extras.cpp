// Menu commands beyond the original set: opening a folder to browse (Ctrl+O) and the
// run's sound operations (the WAV and MP3 dialogs open the same dialog).
#include "mainwindow/browser.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/window_host.h"
#include "options/sound_ops_dialog.h"
#include "platform/desktop.h"

namespace tram::ui {

void MainDialog::cmdOpenFolder() {
    const std::string chosen = desktop::choose_folder(this, "Open a folder", browser_->folder());
    if (!chosen.empty()) browser_->setFolder(chosen);
}

void MainDialog::cmdSoundOps() {
    if (optionsOpener_) {
        optionsOpener_(options::kSoundOpsDialog, 0);
        return;
    }
    auto options = options_context(ctx_);
    options::run_options_dialog(options::kSoundOpsDialog, 0, options, this);
}

}  // namespace tram::ui
