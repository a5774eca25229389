#pragma once
// The window's batch choices under the target: a preset chosen from a list (with its menu:
// save the current choices, remove, export, import), the naming pattern and the size
// target; the plan of names shown before a patterned batch writes anything.
#include <QDialog>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "convert/batch/batch_presets.h"
#include "convert/batch/batch_session.h"
#include "convert/batch/session_options.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolButton;
class QMenu;

namespace tram::ui {

class BatchPanel : public QWidget {
    Q_OBJECT
public:
    explicit BatchPanel(QWidget* parent);

    QComboBox* presets() const { return presets_; }
    QLineEdit* names() const { return names_; }
    QLineEdit* maxSize() const { return maxSize_; }
    QToolButton* presetMenuButton() const { return menuButton_; }
    QMenu* presetMenu() const { return menu_; }

    // Its labels as wide as the window's own beside it.
    void alignLabels(int width);

    // The fields into the run's choices; "" or why they cannot be used.
    std::string takeChoices(SessionOptions& session) const;
    // The presets of the hive in the list, the one named current (none: "(no preset)").
    void reloadPresets(const std::string& current = {});
    // The preset in force (chosen in the list), as the hive holds it now.
    std::optional<Preset> currentPreset() const;
    // Saves what the window would convert with under name.
    bool savePreset(const std::string& name, const std::string& targetRow, std::string* error);
    bool exportPresets(const std::string& file, std::string* error) const;
    bool importPresets(const std::string& file, std::string* error);

signals:
    // A preset was chosen: the window takes its target; the fields took the rest.
    void presetChosen(const tram::Preset& preset);
    // The menu's Save: the window asks for a name and calls savePreset.
    void saveRequested();

private:
    void choose(int index);
    void askExport();
    void askImport();
    void removeCurrent();

    QComboBox* presets_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QLineEdit* names_ = nullptr;
    QLineEdit* maxSize_ = nullptr;
    QGridLayout* grid_ = nullptr;
};

// The names a patterned batch would give, old -> new; Convert (1) or Cancel (0).
class NamePlanDialog : public QDialog {
    Q_OBJECT
public:
    NamePlanDialog(const std::vector<PlannedTarget>& plan, const std::string& folder, QWidget* owner);
};

}  // namespace tram::ui
