#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {
constexpr uint32_t kUsualSize = 32;
}

// Opens on the stored size and colours (a size outside the range shows the icon writer's
// 32); OK refuses a size outside the range.
IcoDialog::IcoDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("ICO - Windows"), false, owner) {
    auto* note = tag(new QLabel(QStringLiteral("The selected images will be redimentionned. "
                                               "The usual formats are 16x16, 32x32 or 48x48."),
                                this),
                     1351);
    note->setWordWrap(true);
    auto* size = digitsEdit(1136);
    const SettingAllowed& range = *setting_allowed("ICO", "size");
    const uint32_t stored = settings().ico.size;
    size->setText(QString::number(stored >= range.min && stored <= range.max ? stored : kUsualSize));
    auto* colours = dropDown(1201, {QStringLiteral("Black and white"), QStringLiteral("16"), QStringLiteral("256")});
    const int position = position_of(setting_allowed("ICO", "nbcolors")->values, settings().ico.nbcolors);
    colours->setCurrentIndex(position >= 0 ? position : 2);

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
    const SettingAllowed& range = *setting_allowed("ICO", "size");
    auto* size = control<QLineEdit>(1136);
    const uint32_t typed = edit_number(size);
    if (!setting_refusal(range, typed).empty()) {
        refuse(size, QStringLiteral("The size of an icon goes from %1 to %2 pixels.").arg(range.min).arg(range.max),
               PromptIcon::Error);
        return;
    }
    ico.size = typed;
    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) ico.nbcolors = setting_allowed("ICO", "nbcolors")->values[position];
    accept();
}

}  // namespace tram::options
