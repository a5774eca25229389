// Writes a PNG of every option dialog into the folder given as argument, for a look at
// the layout. Not run by the tests.
#include <QApplication>
#include <QDir>

#include "options/option_dialog.h"

using namespace tram;
using namespace tram::options;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    Settings settings;
    SessionOptions session;
    FormatCode code = kUnlisted;
    bool eps = false;
    OptionsContext context{settings, session, code, eps, nullptr, {}};
    const int ids[] = {kBmpDialog,  kIffLbmDialog, kTgaDialog, kIcoDialog, kEpsDialog,  kSysDialog,
                       kMiffDialog, kHpglDialog,   kWmfDialog, kGifDialog, kPngDialog,  kJpegDialog,
                       kTiffDialog, kPdfDialog,    kWavDialog, kMp3Dialog, kMpegDialog, kMpegAviDialog};
    for (int id : ids) {
        auto dialog = make_options_dialog(id, 1, context);
        dialog->show();
        app.processEvents();
        dialog->grab().save(QStringLiteral("%1/dialog-%2.png").arg(folder).arg(id));
    }
    // Today's picture formats: one dialog, a parameter for each.
    for (int parameter = 1; parameter <= 5; ++parameter) {
        auto dialog = make_options_dialog(kModernDialog, parameter, context);
        dialog->show();
        app.processEvents();
        dialog->grab().save(QStringLiteral("%1/dialog-%2-%3.png").arg(folder).arg(kModernDialog).arg(parameter));
    }
    return 0;
}
