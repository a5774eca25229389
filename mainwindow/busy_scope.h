#pragma once
// While a walk or a batch runs inside a command: the wait cursor, the windows keep
// repainting, mouse input and window closing are held back, and key presses are queued
// for the work to look at between files (the only way to stop it).
#include <QObject>

class QWidget;

#include <deque>
#include <optional>

namespace tram {

class BusyScope : public QObject {
    Q_OBJECT
public:
    // held: the window whose command runs; it cannot be closed meanwhile.
    explicit BusyScope(QWidget* held = nullptr);
    ~BusyScope() override;
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // Delivers what is pending (paint, keys), then takes one queued key press (a Qt::Key).
    std::optional<int> take_key();
    // Delivers what is pending without taking a key (repaint during a long file).
    static void pump();

    // The innermost scope, or nullptr.
    static BusyScope* current();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::deque<int> keys_;
    BusyScope* outer_ = nullptr;
    QWidget* held_ = nullptr;
};

}  // namespace tram
