#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct Compression { int id; const char* caption; uint32_t code; };
// Compression codes of the imaging route: 0 none, 4 RLE, 1 Zip, 14 BZip.
constexpr Compression kCompressions[] = {
    {1161, "Without", 0}, {1162, "RLE", 4}, {1278, "Zip", 1}, {1280, "BZip", 14},
};
}  // namespace

MiffDialog::MiffDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("MIFF"), false, owner) {
    auto* compression = new QGroupBox(QStringLiteral("Compression"), this);
    auto* box = new QVBoxLayout(compression);
    auto* group = radioGroup({});
    for (const auto& row : kCompressions) {
        auto* radio = tag(new QRadioButton(QString::fromUtf8(row.caption), compression), row.id);
        radio->setChecked(settings().miff.compression == row.code);
        group->addButton(radio);
        box->addWidget(radio);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(compression);
    layout->addLayout(buttons);
    setMinimumWidth(220);
}

// With no radio checked the stored compression stays.
void MiffDialog::confirm() {
    for (const auto& row : kCompressions)
        if (checked(control<QRadioButton>(row.id))) {
            settings().miff.compression = row.code;
            break;
        }
    accept();
}

}  // namespace tram::options
