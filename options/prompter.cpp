#include "options/prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace tram::options {
namespace {

class MessageBoxPrompter final : public Prompter {
public:
    void message(QWidget* owner, const QString& text, MessageIcon icon) override {
        QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical
                                                   : QMessageBox::Information,
                        QStringLiteral("Tramorine"), text, QMessageBox::Ok, owner);
        box.exec();
    }
    void beep() override { QApplication::beep(); }
};

}  // namespace

Prompter& message_box_prompter() {
    static MessageBoxPrompter prompter;
    return prompter;
}

}  // namespace tram::options
