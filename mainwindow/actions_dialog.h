#pragma once
// The Actions dialog: the picture operations of the registry, one row each in the order
// they are applied, with their value and options; the batch's chain comes in and goes out
// as encoded steps.
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QWidget;

namespace tram::ui {

class ActionsDialog : public QDialog {
public:
    ActionsDialog(const std::vector<std::string>& steps, QWidget* parent = nullptr);
    // The chain as chosen (valid once the dialog was accepted).
    const std::vector<std::string>& steps() const { return steps_; }
    void accept() override;

private:
    struct Row {
        const void* kind;
        QCheckBox* on;
        QWidget* value;                 // nullptr: the operation takes none
        std::vector<QWidget*> options;  // one per option line
    };
    std::vector<Row> rows_;
    std::vector<std::string> steps_;
};

// What the window shows under the target type: "Actions: resize 1920x1920, grey", or
// "Actions: none".
QString chain_summary(const std::vector<std::string>& steps);

}  // namespace tram::ui
