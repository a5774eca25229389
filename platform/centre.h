#pragma once
// CentreOnScreen: moves a top-level window, without resizing it, to the middle of the
// screen it is on (or the primary screen): x = (screen width - w) / 2, y likewise.
class QWidget;

namespace tram {

void centre_on_screen(QWidget* window);

}  // namespace tram
