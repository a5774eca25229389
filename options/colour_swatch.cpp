#include "options/colour_swatch.h"

#include <QPainter>

#include "options/colour_chooser.h"

namespace tram::options {

ColourSwatch::ColourSwatch(uint32_t colour, QWidget* parent) : QFrame(parent), colour_(colour) {
    setFrameShape(QFrame::Box);
    setFixedSize(32, 20);
}

void ColourSwatch::setColour(uint32_t colour) {
    colour_ = colour;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(contentsRect(), colour_of(colour_));
    painter.end();
    QFrame::paintEvent(event);
}

}  // namespace tram::options
