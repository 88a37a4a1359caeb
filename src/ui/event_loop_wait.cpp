/*
 * Waits by running a local QEventLoop that a timer or a readable descriptor ends, so the calling
 * thread's events are handled meanwhile.
 */
#include "ui/event_loop_wait.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace vrx::ui {

void EventLoopClock::SleepMs(unsigned ms) {
    if (ms == 0) return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitReadableInEventLoop(int fd, int timeoutMs) {
    QEventLoop loop;
    QSocketNotifier readable(qintptr(fd), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative timeout leaves the timer unstarted, so only the descriptor can end the loop.
    if (timeoutMs >= 0) limit.start(timeoutMs);
    loop.exec();
}

}  // namespace vrx::ui
