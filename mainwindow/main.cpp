// Tramorine: the windowed converter.
#include <QApplication>
#include <QIcon>

#include "mainwindow/program.h"
#include "platform/registry_hive.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tramorine"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tramorine.svg")));
    tram::HiveRegistry registry;
    return tram::ui::run_converter(registry);
}
