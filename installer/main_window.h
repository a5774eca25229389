#pragma once
// The installer's main window: maximised, titled "Tramorine - Install", its background
// 256 nested squares shading from blue at the border to violet in the middle. The wizard
// runs over it; ending the wizard ends the installer.
#include <QWidget>

#include "platform/registry.h"

class QImage;

namespace tram::install {

class InstallerWindow : public QWidget {
public:
    InstallerWindow();
    // Shows the window maximised and runs the wizard with the medium folder; returns when
    // the installer ends.
    void run(Registry& registry, const std::string& medium);
    // WM_DESTROY: beep and leave the event loop.
    void end();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool ended_ = false;
};

// The background for a client area of this size.
void paint_background(QPainter& painter, int width, int height);

}  // namespace tram::install
