// install: the installation wizard, reading the medium from its own folder.
//   install                     the wizard
//   install --unattended FOLDER every installation action into FOLDER, no page
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "installer/main_window.h"
#include "installer/unattended.h"
#include "platform/registry_hive.h"
#include "resources/help/help_window.h"

namespace {

constexpr const char* kUsage =
    "usage: install                      the installation wizard\n"
    "       install --unattended FOLDER  every installation action into FOLDER, no page\n"
    "       install --help               this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--unattended") == 0) {
        QCoreApplication app(argc, argv);
        if (argc != 3) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        tram::HiveRegistry registry;
        if (!registry.ok()) {
            std::fprintf(stderr, "install: %s\n", registry.error().c_str());
            return 1;
        }
        return tram::install::run_unattended(argv[2], QCoreApplication::applicationDirPath().toStdString(), registry);
    }
    if (argc >= 2) {  // the wizard takes no arguments
        std::fputs(kUsage, stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tramorine"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/installer/icon127.svg")));
    tram::HiveRegistry registry;
    tram::install::InstallerWindow window;
    window.run(registry, QCoreApplication::applicationDirPath().toStdString());
    // The pages end the process themselves on a failure; reaching here is a normal end.
    // A read-me asked for on the last page stays up until it is closed.
    if (const auto* readMe = tram::help::HelpWindow::existing(); readMe && readMe->isVisible()) return app.exec();
    return 0;
}
