#include <QPushButton>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct Compression {
    int id;
    const char* caption;
    uint32_t code;
};
// Compression codes of the imaging route: 0 none, 4 RLE, 1 Zip, 14 BZip.
constexpr Compression kCompressions[] = {
    {1161, "Without", 0},
    {1162, "RLE", 4},
    {1278, "Zip", 1},
    {1280, "BZip", 14},
};
}  // namespace

MiffDialog::MiffDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("MIFF"), false, owner) {
    auto* compression = radioBox<Compression>(0, QStringLiteral("Compression"), kCompressions);
    for (const auto& row : kCompressions)
        control<QRadioButton>(row.id)->setChecked(settings().miff.compression == row.code);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(compression);
    layout->addLayout(buttonRow({okButton()}));
    setMinimumWidth(220);
}

// With no radio checked the stored compression stays.
void MiffDialog::confirm() {
    if (const Compression* row = checkedRow<Compression>(kCompressions)) settings().miff.compression = row->code;
    accept();
}

}  // namespace tram::options
