#pragma once
// The installation wizard: five pages (welcome, install folder, options, copy, finish),
// the failure dialog and the copy-error dialog. Controls carry their ids as object names
// ("id1006") so that tests reach them.
#include <QDialog>
#include <QWizard>

#include <functional>
#include <string>

#include "installer/install_actions.h"
#include "platform/registry.h"

class QLabel;
class QLineEdit;
class QCheckBox;
class QGroupBox;
class QMovie;

namespace tram::install {

// Page ids in wizard order (their template numbers name them).
enum PageId { kWelcomePage = 0, kFolderPage, kOptionsPage, kCopyPage, kFinishPage };

// What the wizard does beyond its pages; tests replace the parts that would leave the test.
struct WizardHooks {
    std::string medium;                                      // where the copy list is read from
    std::function<void(int code)> endProcess;                // ExitProcess
    std::function<void()> endInstaller;                      // WM_DESTROY to the main window
    std::function<bool(const std::string& program)> launch;  // start the installed converter
};

// Makes the installer's artwork (":/installer/...") available.
void register_art();

// The default install folder on this platform.
std::string default_install_folder();

// The failure dialog (template 114): the message and "OK".
class FailureDialog : public QDialog {
public:
    explicit FailureDialog(QWidget* parent);
};

// The copy-error dialog (template 117): "Ignorer" gives 1, "Quitter" 0.
class CopyErrorDialog : public QDialog {
public:
    CopyErrorDialog(QWidget* parent, const std::string& text);
};

class InstallWizard : public QWizard {
    Q_OBJECT
public:
    InstallWizard(QWidget* parent, Registry& registry, WizardHooks hooks);

    InstallChoices& choices() { return choices_; }
    const WizardHooks& hooks() const { return hooks_; }
    Registry& registry() { return registry_; }

    // A control of any page by its id.
    QWidget* control(int page, int id) const;

    void reject() override;

private:
    void activated(int id);

    Registry& registry_;
    WizardHooks hooks_;
    InstallChoices choices_;
};

}  // namespace tram::install
