#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct Variant { int id; const char* caption; FormatCode code; };
// The last row is taken when none of the others is checked.
constexpr Variant kVariants[] = {
    {1161, "Adobe Encapsulated Postscript", 17},
    {1162, "Adobe Level 2 Encapsulated Postscript", 18},
    {1278, "Adobe Encapsulated Postscript File", 94},
    {1280, "Adobe Encapsulated Postscript Interchange", 95},
    {1281, "Adobe Encapsulated Postscript TIFF", 135},
};
}  // namespace

EpsDialog::EpsDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("EPS"), false, owner) {
    auto* version = tag(new QGroupBox(QStringLiteral("EPS version"), this), 1275);
    auto* box = new QVBoxLayout(version);
    auto* group = radioGroup({});
    for (const auto& row : kVariants) {
        auto* radio = tag(new QRadioButton(QString::fromUtf8(row.caption), version), row.id);
        group->addButton(radio);
        box->addWidget(radio);
    }
    control<QRadioButton>(1161)->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(version);
    layout->addLayout(buttons);
}

void EpsDialog::confirm() {
    context_.epsVariant = true;  // naming keeps the code below for the EPS rows
    FormatCode code = std::end(kVariants)[-1].code;
    for (const auto& row : kVariants)
        if (checked(control<QRadioButton>(row.id))) {
            code = row.code;
            break;
        }
    context_.targetCode = code;
    accept();
}

}  // namespace tram::options
