#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "options/dialogs.h"

namespace tram::options {

WmfDialog::WmfDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("WMF"), true, owner) {
    auto* width = digitsEdit(1136);
    auto* height = digitsEdit(1137);
    width->setText(QStringLiteral("100"));
    height->setText(QStringLiteral("100"));

    auto* buttons = buttonRow({okButton(), cancelButton(QStringLiteral("Cancel"))});
    auto* layout = new QGridLayout(this);
    layout->addWidget(tag(new QLabel(QStringLiteral("Width:"), this), 233), 0, 0);
    layout->addWidget(width, 0, 1);
    layout->addWidget(tag(new QLabel(QStringLiteral("Height:"), this), 1328), 1, 0);
    layout->addWidget(height, 1, 1);
    layout->addLayout(buttons, 2, 0, 1, 2);
}

// Both numbers are stored before they are checked.
void WmfDialog::confirm() {
    SessionOptions& session = context_.session;
    session.wmfWidth = edit_number(control<QLineEdit>(1136));
    session.wmfHeight = edit_number(control<QLineEdit>(1137));
    if (session.wmfWidth == 0 || session.wmfHeight == 0) {
        prompter().beep();
        refuse(control<QLineEdit>(session.wmfWidth == 0 ? 1136 : 1137),
               QStringLiteral("Please enter correct values."), PromptIcon::Error);
        return;
    }
    accept();
}

}  // namespace tram::options
