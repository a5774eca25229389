#include <QPushButton>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct ColourRadio {
    int id;
    const char* caption;
    uint32_t code;
};
constexpr ColourRadio kColours[] = {
    {1161, "Black and white", 2},
    {1162, "16 colors", 16},
    {1278, "256 colors", 256},
    {1280, "16 million colors", 255},
};
struct CompressionRadio {
    int id;
    const char* caption;
};
constexpr CompressionRadio kCompressions[] = {{1281, "RLE"}, {1307, "Without compression"}};
}  // namespace

BmpDialog::BmpDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("BMP"), true, owner) {
    const BmpSettings& bmp = settings().bmp;
    auto* colours = radioBox<ColourRadio>(1275, QStringLiteral("RGB colors"), kColours);
    for (const auto& row : kColours) control<QRadioButton>(row.id)->setChecked(bmp.nbcolors == row.code);
    auto* compression = radioBox<CompressionRadio>(0, QStringLiteral("Compression"), kCompressions);
    control<QRadioButton>(1281)->setChecked(bmp.compress != 0);
    control<QRadioButton>(1307)->setChecked(bmp.compress == 0);

    auto* groups = new QHBoxLayout;
    groups->addWidget(colours);
    groups->addWidget(compression);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttonRow({okButton()}));

    setHelpTable({{1161, 720}, {1162, 720}, {1278, 720}, {1280, 720}, {1281, 721}, {1307, 721}});
}

void BmpDialog::confirm() {
    BmpSettings& bmp = settings().bmp;
    const ColourRadio* colour = checkedRow<ColourRadio>(kColours);
    bmp.nbcolors = colour ? colour->code : 255;  // no radio checked: 16 million
    bmp.compress = checked(control<QRadioButton>(1281)) ? 1 : 0;
    accept();
}

}  // namespace tram::options
