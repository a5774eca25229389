#include <algorithm>
#include <cmath>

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
    // The metafile's own size when the batch knows it; 100 by 100 otherwise.
    const SessionOptions& session = context.session;
    const unsigned startWidth = session.wmfWidth && session.wmfHeight ? session.wmfWidth : 100;
    const unsigned startHeight = session.wmfWidth && session.wmfHeight ? session.wmfHeight : 100;
    width->setText(QString::number(startWidth));
    height->setText(QString::number(startHeight));
    // Changing one side changes the other by the drawing's aspect ratio.
    auto follow = [](QLineEdit* edited, QLineEdit* other, double ratio) {
        connect(edited, &QLineEdit::textEdited, other, [edited, other, ratio] {
            const uint32_t n = edit_number(edited);
            if (n != 0) other->setText(QString::number(std::max<long long>(1, std::llround(n * ratio))));
        });
    };
    follow(width, height, double(startHeight) / startWidth);
    follow(height, width, double(startWidth) / startHeight);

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
        refuse(control<QLineEdit>(session.wmfWidth == 0 ? 1136 : 1137), QStringLiteral("Please enter correct values."),
               PromptIcon::Error);
        return;
    }
    accept();
}

}  // namespace tram::options
