#include "options/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tram::options {

UpDown::UpDown(QLineEdit* buddy, int lowest, int highest, QWidget* parent)
    : QWidget(parent), buddy_(buddy), lowest_(lowest), highest_(highest) {
    setObjectName(QStringLiteral("id404"));
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (auto* b : {up, down}) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    buddy_->installEventFilter(this);
}

void UpDown::step(int delta) {
    bool ok = false;
    int value = buddy_->text().toInt(&ok);
    if (!ok || value < lowest_) value = lowest_ - (delta > 0 ? 1 : 0);
    if (value > highest_) value = highest_ + (delta < 0 ? 1 : 0);
    value += delta;
    if (value > highest_) value = lowest_;
    if (value < lowest_) value = highest_;
    buddy_->setText(QString::number(value));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tram::options
