#include <QPushButton>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct Variant {
    int id;
    const char* caption;
    FormatCode code;
};
// The last row is taken when none of the others is checked.
constexpr Variant kVariants[] = {
    {1161, "Adobe Encapsulated Postscript", target_code(FormatId::Eps)},
    {1162, "Adobe Level 2 Encapsulated Postscript", target_code(FormatId::Eps2)},
    {1278, "Adobe Encapsulated Postscript File", target_code(FormatId::Epsf)},
    {1280, "Adobe Encapsulated Postscript Interchange", target_code(FormatId::Epi)},
    {1281, "Adobe Encapsulated Postscript TIFF", target_code(FormatId::Ept)},
};
}  // namespace

EpsDialog::EpsDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("EPS"), false, owner) {
    auto* version = radioBox<Variant>(1275, QStringLiteral("EPS version"), kVariants);
    control<QRadioButton>(1161)->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(version);
    layout->addLayout(buttonRow({okButton()}));
}

void EpsDialog::confirm() {
    context_.epsVariant = true;  // naming keeps the code below for the EPS rows
    const Variant* row = checkedRow<Variant>(kVariants);
    context_.targetCode = row ? row->code : std::end(kVariants)[-1].code;
    accept();
}

}  // namespace tram::options
