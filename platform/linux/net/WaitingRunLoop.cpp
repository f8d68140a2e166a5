/*
 * Runs due work on the calling thread until a condition holds or a limit passes, sleeping in
 * between. Even with a limit of 0, due work and the condition get one turn.
 */
#include "platform/linux/WaitingRunLoop.h"

#include <algorithm>

namespace platform::real {

Seconds WaitingRunLoop::monotonicNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void WaitingRunLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        wakePending_ = true;
    }
    woken_.notify_all();
}

bool WaitingRunLoop::runUntil(const std::function<bool()>& done, Seconds limit) {
    const Seconds end = monotonicNow() + limit;
    for (;;) {
        runDue();
        if (done())
            return true;
        const Seconds now = monotonicNow();
        if (now >= end)
            return false;
        // Sleeps at most 0.05 s, so done() is asked again without a wake(); work due in 0.02 s
        // shortens that to 0.02.
        Seconds wait = std::min<Seconds>(end - now, 0.05);
        if (const auto due = nextDueTime())
            wait = std::clamp<Seconds>(*due - now, 0, wait);
        std::unique_lock lock(mutex_);
        woken_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return wakePending_; });
        wakePending_ = false;
    }
}

}  // namespace platform::real
