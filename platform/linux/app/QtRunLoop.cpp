/*
 * Runs the base loop's due work from Qt's event loop with one single-shot timer. A wake aims the
 * timer at the next due time, and firing runs what is due and aims again.
 */
#include "platform/linux/QtRunLoop.h"

#include <QMetaObject>
#include <QThread>
#include <cmath>

namespace platform::real {

QtRunLoop::QtRunLoop() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { fire(); });
}

QtRunLoop::~QtRunLoop() {
    timer_.stop();
}

Seconds QtRunLoop::monotonicNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void QtRunLoop::wake() {
    if (QThread::currentThread() == context_.thread()) {
        reschedule();
        return;
    }
    // Coalesce wake-ups from worker threads into one queued call.
    if (wakePending_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            // Cleared before rescheduling, so a wake that arrives meanwhile queues a new call.
            wakePending_ = false;
            reschedule();
        },
        Qt::QueuedConnection);
}

void QtRunLoop::reschedule() {
    auto due = nextDueTime();
    if (!due) {
        timer_.stop();
        return;
    }
    double ms = std::max(0.0, (*due - monotonicNow()) * 1000.0);
    // Rounded up so the timer does not fire early: 1.2 ms becomes 2. The cap keeps the value
    // within an int; a longer wait is simply aimed again when the timer fires.
    int delay = static_cast<int>(std::ceil(std::min(ms, 2.0e9)));
    // A running timer is only moved earlier. One that fires too soon is aimed again by fire().
    if (!timer_.isActive() || timer_.remainingTime() > delay)
        timer_.start(delay);
}

void QtRunLoop::fire() {
    runDue();
    reschedule();
}

}  // namespace platform::real
