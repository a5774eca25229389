#include "installer/unattended.h"

#include <QDir>
#include <QString>

#include <cstdio>

#include "companions/common/paths.h"
#include "installer/desktop_entry.h"
#include "installer/install_actions.h"
#include "settings/settings_store.h"

namespace tram::install {

namespace {

class ConsoleUi : public InstallUi {
public:
    void status(const std::string& from, const std::string& to) override {
        std::printf("%s\n  %s\n", from.c_str(), to.c_str());
        std::fflush(stdout);
    }
    bool copy_error(const std::string& text) override {
        std::fprintf(stderr, "install: %s\n", text.c_str());
        return false;
    }
    bool floppy(const std::string&) override { return true; }
    void tell(const std::string& text) override { std::fprintf(stderr, "install: %s\n", text.c_str()); }
    void note(const std::string& text) override { std::printf("install: %s\n", text.c_str()); }
};

}  // namespace

int run_unattended(const std::string& raw, const std::string& medium, Registry& registry) {
    if (!usable_install_folder(raw)) {
        std::fprintf(stderr, "install: Please select the install folder\n");
        return 2;
    }
    InstallChoices choices;
    choices.folder = paths::collapse_separators(
        QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(raw))).toStdString());
    choices.group = choices.startMenu = choices.desktop = true;
    choices.startMenuFolder = applications_folder();
    choices.madeFolders = create_folder_path(choices.folder);
    for (std::string& made : create_folder_path(choices.startMenuFolder))
        choices.madeFolders.push_back(std::move(made));
    std::printf("install: Tramorine into %s from %s\n", choices.folder.c_str(), medium.c_str());
    ConsoleUi ui;
    const InstallResult result = run_installation(medium, choices, ui, registry);
    if (result != InstallResult::Completed) {
        std::fprintf(stderr, "install: The installation of Tramorine has failed.\n");
        return 1;
    }
    // The converter must find the installation: the same load it does at start-up.
    Settings settings;
    if (settings_store(settings, kSettingsLoad, registry) != 0 || settings.root.installPath != choices.folder) {
        std::fprintf(stderr, "install: the registry key Software\\Tramorine could not be written\n");
        return 1;
    }
    std::printf("install: registry key Software\\Tramorine written, menu folder and shortcuts made\n");
    std::printf("install: finished\n");
    return 0;
}

}  // namespace tram::install
