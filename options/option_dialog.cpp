#include "options/option_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "resources/help/help.h"

namespace tram::options {

QString id_name(int id) { return QStringLiteral("id%1").arg(id); }

OptionDialog::OptionDialog(OptionsContext& context, const QString& title, bool handlesCancel, QWidget* owner)
    : QDialog(owner), context_(context), handlesCancel_(handlesCancel) {
    setWindowTitle(title);
    setModal(true);
    // No "?" button: context help is F1 over a control.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void OptionDialog::reject() {
    if (handlesCancel_) QDialog::reject();
}

QPushButton* OptionDialog::okButton(const QString& caption) {
    auto* ok = tag(new QPushButton(caption, this), 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    return ok;
}

QPushButton* OptionDialog::cancelButton(const QString& caption) {
    auto* cancel = tag(new QPushButton(caption, this), 2);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &OptionDialog::reject);
    return cancel;
}

QLineEdit* OptionDialog::digitsEdit(int id) {
    auto* edit = tag(new QLineEdit(this), id);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QComboBox* OptionDialog::dropDown(int id, const QStringList& items) {
    auto* combo = tag(new QComboBox(this), id);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

QButtonGroup* OptionDialog::radioGroup(std::initializer_list<QAbstractButton*> radios) {
    auto* group = new QButtonGroup(this);
    for (auto* radio : radios) group->addButton(radio);
    return group;
}

namespace {
constexpr int kCommentChars = kTextCapacity - 1;
}

QPlainTextEdit* OptionDialog::commentEdit(int id, const std::string& text) {
    auto* edit = tag(new QPlainTextEdit(QString::fromStdString(text), this), id);
    edit->setFixedHeight(60);
    edit->setTabChangesFocus(true);
    return edit;
}

bool OptionDialog::takeComment(int editId, std::string& text, const QString& emptyMessage) {
    auto* edit = control<QPlainTextEdit>(editId);
    text = text_cut(edit->toPlainText(), kCommentChars);
    if (!text.empty()) return true;
    refuse(edit, emptyMessage, PromptIcon::Information);
    return false;
}

QHBoxLayout* OptionDialog::buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (auto* b : buttons) row->addWidget(b);
    return row;
}

std::optional<uint32_t> OptionDialog::chooseColour() {
    return context_.chooseColour ? context_.chooseColour(this) : choose_colour_dialog(this);
}

void OptionDialog::openHelp(int contextId) const { help::open_context(context_.settings.helpPath, contextId); }

Prompter& OptionDialog::prompter() const { return context_.prompter ? *context_.prompter : tram::prompter(); }

void OptionDialog::refuse(QWidget* focus, const QString& text, PromptIcon icon) {
    prompter().tell(this, text.toStdString(), icon);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

bool OptionDialog::checked(const QAbstractButton* button) { return button && button->isChecked(); }

void OptionDialog::enable(std::initializer_list<QWidget*> widgets, bool on) {
    for (auto* w : widgets) w->setEnabled(on);
}

void OptionDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // The control with the focus, or the one it belongs to (a combo's inner edit);
        // else the dialog's own page, so that F1 always answers.
        int context = 0;
        for (QWidget* w = focusWidget(); w && w != this && !context; w = w->parentWidget()) {
            const QString name = w->objectName();
            if (!name.startsWith(QLatin1String("id"))) continue;
            const int id = name.mid(2).toInt();
            for (const auto& row : help_)
                if (row.control == id) {
                    context = row.context;
                    break;
                }
        }
        if (!context) context = dialogHelp_ ? dialogHelp_ : !help_.empty() ? help_.front().context : help::kOptions;
        openHelp(context);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OptionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    adjustSize();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

uint32_t edit_number(const QLineEdit* edit, bool* ok) {
    bool good = false;
    const uint value = edit ? edit->text().trimmed().toUInt(&good) : 0;
    if (ok) *ok = good;
    return good ? value : 0;
}

std::string text_cut(const QString& text, int maxChars) {
    qsizetype length = std::min<qsizetype>(text.size(), maxChars);
    // Never keep half of a character that takes two UTF-16 units.
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length).toStdString();
}

}  // namespace tram::options
