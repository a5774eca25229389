#pragma once
// The arrows beside a quality edit (control 404): they step the number in the edit between
// 1 and 100 and wrap at the ends; the Up and Down keys in the edit do the same. Typed
// numbers are not limited: the dialog decides what it keeps.
#include <QWidget>

class QLineEdit;

namespace tram::options {

class UpDown final : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int lowest, int highest, QWidget* parent);
    void step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* buddy_;
    int lowest_, highest_;
};

}  // namespace tram::options
