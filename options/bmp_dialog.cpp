#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct ColourRadio { int id; const char* caption; uint32_t code; };
constexpr ColourRadio kColours[] = {
    {1161, "Black and white", 2}, {1162, "16 colors", 16},
    {1278, "256 colors", 256}, {1280, "16 million colors", 255},
};
}  // namespace

BmpDialog::BmpDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("BMP"), true, owner) {
    const BmpSettings& bmp = settings().bmp;

    auto* colours = tag(new QGroupBox(QStringLiteral("RGB colors"), this), 1275);
    auto* colourBox = new QVBoxLayout(colours);
    auto* colourGroup = radioGroup({});
    for (const auto& row : kColours) {
        auto* radio = tag(new QRadioButton(QString::fromUtf8(row.caption), colours), row.id);
        radio->setChecked(bmp.nbcolors == row.code);
        colourGroup->addButton(radio);
        colourBox->addWidget(radio);
    }

    auto* compression = new QGroupBox(QStringLiteral("Compression"), this);
    auto* rle = tag(new QRadioButton(QStringLiteral("RLE"), compression), 1281);
    auto* none = tag(new QRadioButton(QStringLiteral("Without compression"), compression), 1307);
    radioGroup({rle, none});
    rle->setChecked(bmp.compress != 0);
    none->setChecked(bmp.compress == 0);
    auto* compressionBox = new QVBoxLayout(compression);
    compressionBox->addWidget(rle);
    compressionBox->addWidget(none);
    compressionBox->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(colours);
    groups->addWidget(compression);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    setHelpTable({{1161, 720}, {1162, 720}, {1278, 720}, {1280, 720}, {1281, 721}, {1307, 721}});
}

void BmpDialog::confirm() {
    BmpSettings& bmp = settings().bmp;
    bmp.nbcolors = 255;  // also when no colour radio is checked
    for (const auto& row : kColours)
        if (checked(control<QRadioButton>(row.id))) {
            bmp.nbcolors = row.code;
            break;
        }
    bmp.compress = checked(control<QRadioButton>(1281)) ? 1 : 0;
    accept();
}

}  // namespace tram::options
