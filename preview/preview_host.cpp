#include "preview/preview_host.h"

namespace tram::preview {

BoxAnswer PreviewHost::message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner) {
    if (icon == BoxIcon::Error || icon == BoxIcon::Warning) lastMessage_ = text;
    // Going on reads the file: OK to an unreadable input (the batch then names the reason),
    // Yes to "Do you want to convert ...".
    switch (buttons) {
        case BoxButtons::YesNo:
        case BoxButtons::SkipOrStop:
            return BoxAnswer::Yes;
        default:
            return BoxAnswer::Ok;
    }
}

ProgressDialog& PreviewHost::createProgress(ProgressBars bars, int) {
    progress_.bars_ = bars;
    open_ = true;
    return progress_;
}

}  // namespace tram::preview
