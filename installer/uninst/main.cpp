// uninst: removes the installation it belongs to (the folder it is installed in).
//   uninst [--yes] [FOLDER]   --yes removes without asking.
#include <QApplication>
#include <QString>

#include "installer/uninstall.h"
#include "platform/registry_hive.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tramorine"));
    bool ask = true;
    std::string folder = QCoreApplication::applicationDirPath().toStdString();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--yes") ask = false;
        else folder = arg;
    }
    tram::HiveRegistry registry;
    return tram::install::uninstall_program(folder, registry, ask);
}
