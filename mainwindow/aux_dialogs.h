#pragma once
// The small dialogs of the main window: About (104), Settings (103) and the exit
// confirmation (276). Each carries its control ids and centres itself.
#include <QDialog>

#include <functional>
#include <string>

#include "settings/settings.h"

class QCheckBox;
class QSpinBox;
class QLineEdit;

namespace tram::ui {

// The product description shown by the About box (control 202).
std::string product_description();
// The system's version line (control 1291): "Linux <kernel major.minor> (<distribution>)".
std::string system_version_line();

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner = nullptr);
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(Settings& settings, QWidget* owner = nullptr);
    void accept() override;  // stores, then closes with 1

protected:
    void keyPressEvent(QKeyEvent* event) override;  // F1: the page on the settings

private:
    void browse(QLineEdit* field, const char* title);
    Settings& settings_;
    QLineEdit* launch_ = nullptr;
    QLineEdit* save_ = nullptr;
    QCheckBox* askIfExists_ = nullptr;
    QCheckBox* keepFolders_ = nullptr;
    QCheckBox* keepOrientation_ = nullptr;
    QCheckBox* bip_ = nullptr;
    QLineEdit* jobs_ = nullptr;
    QCheckBox* jobsAutomatic_ = nullptr;
    QSpinBox* pageDpi_ = nullptr;
};

// Saves the Settings (through save) as it opens; OK closes with 1, Cancel with 0.
class ExitDialog : public QDialog {
    Q_OBJECT
public:
    ExitDialog(std::function<void()> save, QWidget* owner = nullptr);
};

}  // namespace tram::ui
