#pragma once
// Delivers Qt events until a condition holds or the time is up.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace tram::test {

inline bool wait_until(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace tram::test
