#pragma once
// What every option dialog shares: controls found by id, OK and the optional Cancel,
// F1 help through the dialog's table of control ids and contexts, centring, messages.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

#include "options/options.h"
#include "platform/prompter.h"

class QAbstractButton;
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tram::options {

// "id1161": the object name that carries a control's id.
QString id_name(int id);

class OptionDialog : public QDialog {
    Q_OBJECT
public:
    struct HelpRow {
        int control;
        int context;
    };

    OptionDialog(OptionsContext& context, const QString& title, bool handlesCancel, QWidget* owner);

    template <class W>
    W* control(int id) const {
        return findChild<W*>(id_name(id));
    }

    // Escape, the close box and command 2 end the dialog only where it handles Cancel.
    void reject() override;

protected:
    // OK (command 1): validate, store, and close through accept() when all is well.
    virtual void confirm() = 0;

    template <class W>
    W* tag(W* widget, int id) {
        widget->setObjectName(id_name(id));
        return widget;
    }
    QPushButton* okButton(const QString& caption = QStringLiteral("OK"));
    QPushButton* cancelButton(const QString& caption);
    QLineEdit* digitsEdit(int id);
    QComboBox* dropDown(int id, const QStringList& items);
    QButtonGroup* radioGroup(std::initializer_list<QAbstractButton*> radios);
    // A group box (boxId 0: none) of exclusive radios, one per row of a table whose rows
    // have an id and a caption.
    template <class Row>
    QGroupBox* radioBox(int boxId, const QString& title, std::span<const Row> rows);
    // The first row whose radio is checked, nullptr when none is.
    template <class Row>
    const Row* checkedRow(std::span<const Row> rows) const;
    // A multi-line comment edit.
    QPlainTextEdit* commentEdit(int id, const std::string& text);
    // Reads a comment edit (cut to 511 characters) into text; an empty comment is refused
    // with emptyMessage and false.
    bool takeComment(int editId, std::string& text, const QString& emptyMessage);
    // The bottom row of buttons, right-aligned.
    QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);
    // The colour the user picks (ColourChooser of the context), nothing when cancelled.
    std::optional<uint32_t> chooseColour();
    void setHelpTable(std::vector<HelpRow> rows) { help_ = std::move(rows); }
    // What F1 opens where the focused control has no context of its own.
    void setDialogHelp(int contextId) { dialogHelp_ = contextId; }
    void openHelp(int contextId) const;

    // Shows a message, puts the focus on the offending control; the dialog stays open.
    void refuse(QWidget* focus, const QString& text, PromptIcon icon);
    Prompter& prompter() const;

    static bool checked(const QAbstractButton* button);
    static void enable(std::initializer_list<QWidget*> widgets, bool on);

    Settings& settings() const { return context_.settings; }
    OptionsContext& context_;

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const bool handlesCancel_;
    std::vector<HelpRow> help_;
    int dialogHelp_ = 0;
};

template <class Row>
QGroupBox* OptionDialog::radioBox(int boxId, const QString& title, std::span<const Row> rows) {
    auto* box = new QGroupBox(title, this);
    if (boxId) tag(box, boxId);
    auto* column = new QVBoxLayout(box);
    auto* group = radioGroup({});
    for (const Row& row : rows) {
        auto* radio = tag(new QRadioButton(QString::fromUtf8(row.caption), box), row.id);
        group->addButton(radio);
        column->addWidget(radio);
    }
    column->addStretch();
    return box;
}

template <class Row>
const Row* OptionDialog::checkedRow(std::span<const Row> rows) const {
    for (const Row& row : rows)
        if (checked(control<QRadioButton>(row.id))) return &row;
    return nullptr;
}

// The dialog of that id, built but not shown; nullptr for an unknown id.
std::unique_ptr<OptionDialog> make_options_dialog(int dialogId, int parameter, OptionsContext& context,
                                                  QWidget* owner = nullptr);

// The number an edit holds, as an unsigned read: 0 (and ok false) when it holds none.
uint32_t edit_number(const QLineEdit* edit, bool* ok = nullptr);
// The edit's text cut to at most maxChars characters, as UTF-8.
std::string text_cut(const QString& text, int maxChars);

}  // namespace tram::options
