#include "platform/prompter.h"

#include <QApplication>

#include <QMessageBox>
#include <QString>

#include <algorithm>

#include "platform/centre.h"

namespace tram {
namespace {

Prompter*& installed() {
    static Prompter* p = nullptr;
    return p;
}

QMessageBox::Icon qt_icon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Error:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

Prompter& prompter() {
    static QtPrompter qt;
    return installed() ? *installed() : qt;
}

void set_prompter(Prompter* p) { installed() = p; }

PromptAnswer QtPrompter::ask(QWidget* owner, const std::string& text, PromptIcon icon, PromptButtons buttons) {
    QMessageBox box(qt_icon(icon), QString::fromLatin1(kProductCaption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
        case PromptButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case PromptButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case PromptButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
    }
    box.adjustSize();
    centre_on_screen(&box);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Cancel:
            return PromptAnswer::Cancel;
        default:
            break;
    }
    // Closing the box with Escape counts as the negative answer.
    if (box.clickedButton() == nullptr)
        return buttons == PromptButtons::YesNo      ? PromptAnswer::No
               : buttons == PromptButtons::OkCancel ? PromptAnswer::Cancel
                                                    : PromptAnswer::Ok;
    return PromptAnswer::Ok;
}

PromptAnswer ScriptedPrompter::default_answer(PromptButtons buttons) {
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

void Prompter::beep() { QApplication::beep(); }

PromptAnswer ScriptedPrompter::ask(QWidget*, const std::string& text, PromptIcon icon, PromptButtons buttons) {
    messages.push_back({text, icon, buttons});
    if (answers.empty()) return default_answer(buttons);
    const PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::string> ScriptedPrompter::texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

int ScriptedPrompter::count(const std::string& text) const {
    return static_cast<int>(
        std::count_if(messages.begin(), messages.end(), [&](const Message& m) { return m.text == text; }));
}

}  // namespace tram
