#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "options/dialogs.h"

namespace tram::options {
namespace {
constexpr uint32_t kIcoColours[] = {2, 16, 256};
}

// Always opens on 32 and 256, whatever was stored.
IcoDialog::IcoDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("ICO - Windows"), false, owner) {
    auto* note = tag(new QLabel(QStringLiteral("The selected images will be redimentionned. "
                                               "The usual formats are 16x16, 32x32 or 48x48."),
                                this),
                     1351);
    note->setWordWrap(true);
    auto* size = digitsEdit(1136);
    size->setText(QStringLiteral("32"));
    auto* colours = dropDown(1201, {QStringLiteral("Black and white"), QStringLiteral("16"),
                                    QStringLiteral("256")});
    colours->setCurrentIndex(2);

    auto* layout = new QGridLayout(this);
    layout->addWidget(note, 0, 0, 1, 2);
    layout->addWidget(tag(new QLabel(QStringLiteral("Size:"), this), 1328), 1, 0);
    layout->addWidget(size, 1, 1);
    layout->addWidget(tag(new QLabel(QStringLiteral("Colours:"), this), 1329), 2, 0);
    layout->addWidget(colours, 2, 1);
    layout->addWidget(okButton(), 3, 1, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(320);
}

void IcoDialog::confirm() {
    IcoSettings& ico = settings().ico;
    ico.size = edit_number(control<QLineEdit>(1136));  // stored as typed
    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) ico.nbcolors = kIcoColours[position];
    accept();
}

}  // namespace tram::options
