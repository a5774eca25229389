#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {

// Opens on what will be written: the stored compression and colours (none stored: true
// colour, as the writer then keeps every colour).
TgaDialog::TgaDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("TGA"), false, owner) {
    auto* rle = tag(new QRadioButton(QStringLiteral("&Compress image (RLE)"), this), 1161);
    auto* none = tag(new QRadioButton(QStringLiteral("Do not compress"), this), 1162);
    radioGroup({rle, none});
    (settings().targa.compression ? rle : none)->setChecked(true);
    auto* colours = dropDown(1201, {QStringLiteral("Black and white"), QStringLiteral("16"), QStringLiteral("256"),
                                    QStringLiteral("16 Millions")});
    const int position = position_of(kColourCodes, settings().targa.nbcolors);
    colours->setCurrentIndex(position >= 0 ? position : 3);

    auto* layout = new QGridLayout(this);
    layout->addWidget(rle, 0, 0, 1, 2);
    layout->addWidget(none, 1, 0, 1, 2);
    layout->addWidget(tag(new QLabel(QStringLiteral("Number of colors:"), this), 1328), 2, 0);
    layout->addWidget(colours, 2, 1);
    layout->addWidget(okButton(), 3, 1, Qt::AlignRight);
}

void TgaDialog::confirm() {
    TargaSettings& targa = settings().targa;
    targa.compression = checked(control<QRadioButton>(1161)) ? 1 : 0;
    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) targa.nbcolors = kColourCodes[position];
    accept();
}

}  // namespace tram::options
