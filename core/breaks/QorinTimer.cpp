#include "core/breaks/QorinTimer.h"

#include "platform/Platform.h"

namespace parvonel {

std::shared_ptr<QorinTimer> QorinTimer::initWithTimeLength(std::int64_t seconds) {
    std::shared_ptr<QorinTimer> timer(new QorinTimer());
    timer->startTimePoint_ = currentTimeInterval();
    timer->breakSeconds_ = seconds;
    // The scheduled work holds the countdown, as a system timer its target.
    timer->timer_ = platform::mainRunLoop().scheduleTimer(
        1.0, true, [self = timer] { self->countdownAction(); }, platform::RunLoopMode::Common);
    timer->countdownAction();
    return timer;
}

QorinTimer::~QorinTimer() {
    if (platform::hasCurrent())
        platform::log("Timer released..");
}

std::int64_t QorinTimer::currentTimeInterval() {
    return static_cast<std::int64_t>(platform::now());
}

void QorinTimer::countdownAction() {
    const std::int64_t left = breakSeconds_ + startTimePoint_ - currentTimeInterval();
    if (left <= 0) {
        startTimePoint_ = currentTimeInterval();
        if (timeOutBlock_)
            timeOutBlock_();
    } else if (timeLeftBlock_) {
        timeLeftBlock_(left);
    }
}

void QorinTimer::removeTimers() {
    if (!timer_)
        return;
    const platform::TimerId id = *timer_;
    timer_.reset();
    // May drop the last owner: nothing of this object is touched afterwards.
    platform::mainRunLoop().invalidateTimer(id);
}

}  // namespace parvonel
