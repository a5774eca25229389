#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {

IffLbmDialog::IffLbmDialog(OptionsContext& context, int parameter, QWidget* owner)
    : OptionDialog(context, QStringLiteral("IFF / ILBM"), false, owner),
      nbcolors_(parameter == 2 ? context.settings.lbm.nbcolors : context.settings.iff.nbcolors),
      compress_(parameter == 2 ? context.settings.lbm.compress : context.settings.iff.compress) {
    auto* rle = tag(new QRadioButton(QStringLiteral("Compress (RLE)"), this), 1161);
    auto* none = tag(new QRadioButton(QStringLiteral("Do not compress"), this), 1162);
    radioGroup({rle, none});
    rle->setChecked(compress_ != 0);
    none->setChecked(compress_ == 0);
    auto* colours = dropDown(1201, {QStringLiteral("Black & white"), QStringLiteral("16"), QStringLiteral("256"),
                                    QStringLiteral("16 Millions")});
    // Nothing stored writes every colour: shown as "16 Millions".
    colours->setCurrentIndex(nbcolors_ == 0 ? 3 : position_of(kColourCodes, nbcolors_));

    auto* layout = new QGridLayout(this);
    layout->addWidget(rle, 0, 0, 1, 2);
    layout->addWidget(none, 1, 0, 1, 2);
    layout->addWidget(tag(new QLabel(QStringLiteral("Number of colors:"), this), 1328), 2, 0);
    layout->addWidget(colours, 2, 1);
    layout->addWidget(okButton(QStringLiteral("&OK")), 3, 1, Qt::AlignRight);
}

void IffLbmDialog::confirm() {
    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) nbcolors_ = kColourCodes[position];
    compress_ = checked(control<QRadioButton>(1161)) ? 1 : 0;
    accept();
}

}  // namespace tram::options
