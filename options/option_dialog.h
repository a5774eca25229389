#pragma once
// What every option dialog shares: controls found by id, OK and the optional Cancel,
// F1 help through the dialog's table of control ids and contexts, centring, messages.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

#include "options/options.h"
#include "options/prompter.h"

class QAbstractButton;
#include <QButtonGroup>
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
    struct HelpRow { int control; int context; };

    OptionDialog(OptionsContext& context, const QString& title, bool handlesCancel,
                 QWidget* owner);

    template <class W> W* control(int id) const { return findChild<W*>(id_name(id)); }

    // Escape, the close box and command 2 end the dialog only where it handles Cancel.
    void reject() override;

protected:
    // OK (command 1): validate, store, and close through accept() when all is well.
    virtual void confirm() = 0;

    template <class W> W* tag(W* widget, int id) {
        widget->setObjectName(id_name(id));
        return widget;
    }
    QPushButton* okButton(const QString& caption = QStringLiteral("OK"));
    QPushButton* cancelButton(const QString& caption);
    QLineEdit* digitsEdit(int id);
    QComboBox* dropDown(int id, const QStringList& items);
    QButtonGroup* radioGroup(std::initializer_list<QAbstractButton*> radios);
    void setHelpTable(std::vector<HelpRow> rows) { help_ = std::move(rows); }
    void openHelp(int contextId) const;

    // Shows a message, puts the focus on the offending control; the dialog stays open.
    void refuse(QWidget* focus, const QString& text, MessageIcon icon);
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
};

// The dialog of that id, built but not shown; nullptr for an unknown id.
std::unique_ptr<OptionDialog> make_options_dialog(int dialogId, int parameter,
                                                  OptionsContext& context, QWidget* owner = nullptr);

// The number an edit holds, as an unsigned read: 0 (and ok false) when it holds none.
uint32_t edit_number(const QLineEdit* edit, bool* ok = nullptr);
// The edit's text cut to at most maxChars characters, as UTF-8.
std::string text_cut(const QString& text, int maxChars);
// Index of the combo entry whose text is text, -1 when there is none.
int entry_index(const QComboBox* combo, const QString& text);

}  // namespace tram::options
