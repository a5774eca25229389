// Tramorine: the windowed converter.
#include <QApplication>
#include <QIcon>

#include "convert/engine/fork_server.h"
#include "convert/routes/routes.h"
#include "mainwindow/program.h"
#include "platform/registry_hive.h"

int main(int argc, char** argv) {
    // Before the toolkit starts its threads: the process that makes the workers of every
    // Convert of this session, with the libraries loaded already.
    tram::engine::prestart_fork_server(tram::default_routes());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tramorine"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tramorine.svg")));
    tram::HiveRegistry registry;
    return tram::ui::run_converter(registry);
}
