// uninst: removes the installation it belongs to (the folder it is installed in).
//   uninst [--yes] [FOLDER]   --yes removes without asking (no window needed).
#include <QApplication>
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <memory>

#include "installer/uninstall.h"
#include "platform/registry_hive.h"

int main(int argc, char** argv) {
    bool ask = true;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--yes")
            ask = false;
        else if (arg.starts_with("-") || !folder.empty()) {
            std::fprintf(stderr, "usage: uninst [--yes] [FOLDER]\n");
            return 2;
        } else
            folder = arg;
    }
    // The question needs a window; removing without asking does not.
    std::unique_ptr<QCoreApplication> app;
    if (ask)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tramorine"));
    if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
    int rc = 0;
    {
        tram::HiveRegistry registry;
        rc = tram::install::uninstall_program(folder, registry, ask);
    }
    tram::install::remove_empty_hive(tram::hive_path());
    return rc;
}
