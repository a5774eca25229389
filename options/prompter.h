#pragma once
// How the option dialogs show their messages. Every box has the title "Tramorine"; tests
// put a recording prompter in place of the message boxes.
#include <QString>

class QWidget;

namespace tram::options {

enum class MessageIcon { Information, Error };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows text with an OK button and waits until it is dismissed.
    virtual void message(QWidget* owner, const QString& text, MessageIcon icon) = 0;
    // The system's short warning sound.
    virtual void beep() = 0;
};

// QMessageBox with the title "Tramorine".
Prompter& message_box_prompter();

}  // namespace tram::options
