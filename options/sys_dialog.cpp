#include <QLabel>
#include <QPushButton>

#include "options/dialogs.h"

namespace tram::options {
namespace {
struct Logo {
    int id;
    const char* caption;
    FormatCode code;
};
// The last row is taken when neither of the others is checked.
constexpr Logo kLogos[] = {
    {1161, "Start logo (logo.sys)", target_code(FormatId::SysStartLogo)},
    {1162, "Wait logo (logow.sys)", target_code(FormatId::SysWaitLogo)},
    {1278, "End logo (logos.sys)", target_code(FormatId::SysEndLogo)},
};
}  // namespace

SysDialog::SysDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("SYS"), false, owner) {
    auto* note = tag(new QLabel(QStringLiteral("Windows logos must have a size of 320x400 with 256 colors.\n"
                                               "The names of the files must be logo.sys (start), logow.sys "
                                               "(wait) logos.sys (stop).\n"
                                               "Tramorine will size the source file to fit these dimensions."),
                                this),
                     233);
    auto* type = radioBox<Logo>(1275, QStringLiteral("Logo type"), kLogos);
    control<QRadioButton>(1161)->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(type);
    layout->addLayout(buttonRow({okButton()}));
}

// The EPS-variant flag stays as it is: naming keeps 76-78 for the SYS row by itself.
void SysDialog::confirm() {
    const Logo* row = checkedRow<Logo>(kLogos);
    context_.targetCode = row ? row->code : std::end(kLogos)[-1].code;
    accept();
}

}  // namespace tram::options
