#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {
constexpr uint32_t kDefaultDpi = 300;  // shown for any value not in the list
std::span<const uint32_t> dpi_values() { return setting_allowed("HPGL", "dpi")->values; }
}  // namespace

HpglDialog::HpglDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("Tramorine"), false, owner) {
    const HpglSettings& hpgl = settings().hpgl;
    auto* rotation = digitsEdit(1136);
    rotation->setText(QString::number(hpgl.rotation));
    QStringList entries;
    for (uint32_t dpi : dpi_values()) entries << QString::number(dpi);
    auto* dpi = dropDown(1201, entries);
    const int position = position_of(dpi_values(), hpgl.dpi);
    dpi->setCurrentIndex(position >= 0 ? position : position_of(dpi_values(), kDefaultDpi));

    auto* layout = new QGridLayout(this);
    layout->addWidget(tag(new QLabel(QStringLiteral("Rotation angle:"), this), 1357), 0, 0);
    layout->addWidget(rotation, 0, 1);
    layout->addWidget(tag(new QLabel(QStringLiteral("DPI:"), this), 1358), 1, 0);
    layout->addWidget(dpi, 1, 1);
    layout->addWidget(okButton(), 2, 1, Qt::AlignRight);
}

void HpglDialog::confirm() {
    HpglSettings& hpgl = settings().hpgl;
    hpgl.rotation = edit_number(control<QLineEdit>(1136));  // stored as typed
    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) hpgl.dpi = dpi_values()[position];
    accept();
}

}  // namespace tram::options
