#include "options/colour_chooser.h"

#include <QColorDialog>

namespace tram::options {

uint32_t colorref_of(const QColor& colour) { return colorref(colour.red(), colour.green(), colour.blue()); }

QColor colour_of(uint32_t ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>(ref >> 8 & 0xFF), static_cast<int>(ref >> 16 & 0xFF));
}

std::optional<uint32_t> choose_colour_dialog(QWidget* owner) {
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, QColor(Qt::white));
    const QColor chosen = QColorDialog::getColor(QColor(Qt::black), owner);
    if (!chosen.isValid()) return std::nullopt;
    return colorref_of(chosen);
}

}  // namespace tram::options
