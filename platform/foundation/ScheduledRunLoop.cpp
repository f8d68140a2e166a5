/*
 * Keeps posted work, delayed calls and timers in one list and runs what is due, earliest first.
 * post() only fills an inbox under a mutex, and runDue() moves that into entries_, which has no
 * lock; post() may therefore come from any thread, while scheduling, cancelling and running belong
 * together on one. nextDueTime() tells the caller when runDue() next has something to do.
 */
#include "platform/ScheduledRunLoop.h"

#include <algorithm>
#include <limits>

namespace platform {

ScheduledRunLoop::ScheduledRunLoop() = default;
ScheduledRunLoop::~ScheduledRunLoop() = default;

void ScheduledRunLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(inboxMutex_);
        inbox_.push_back(std::move(work));
    }
    wake();
}

void ScheduledRunLoop::postAfter(Seconds delay, std::function<void()> work) {
    Entry entry;
    entry.due = monotonicNow() + std::max(0.0, delay);
    entry.mode = RunLoopMode::Common;
    entry.work = std::move(work);
    insert(std::move(entry));
}

void ScheduledRunLoop::performAfter(const void* target, std::string_view name, Seconds delay,
                                    std::function<void()> work, RunLoopMode mode) {
    Entry entry;
    entry.due = monotonicNow() + std::max(0.0, delay);
    entry.mode = mode;
    entry.target = target;
    entry.name = std::string(name);
    entry.work = std::move(work);
    insert(std::move(entry));
}

void ScheduledRunLoop::cancelPerforms(const void* target, std::string_view name) {
    std::erase_if(entries_, [&](const Entry& e) {
        // A null target matches nothing, so work queued without a target cannot be cancelled by
        // accident. Timers are left to invalidateTimer().
        return e.timer == 0 && e.target == target && e.target != nullptr && e.name == name;
    });
}

void ScheduledRunLoop::cancelAllPerforms(const void* target) {
    std::erase_if(entries_,
                  [&](const Entry& e) { return e.timer == 0 && e.target == target && target; });
}

TimerId ScheduledRunLoop::scheduleTimer(Seconds interval, bool repeats, std::function<void()> work,
                                        RunLoopMode mode) {
    Entry entry;
    // With an interval of 0 a repeating timer would be due again at once, and runDue() would never
    // return.
    entry.interval = std::max(interval, 1e-4);
    entry.due = monotonicNow() + entry.interval;
    entry.mode = mode;
    entry.timer = nextTimer_++;
    entry.repeats = repeats;
    entry.work = std::move(work);
    TimerId id = entry.timer;
    insert(std::move(entry));
    return id;
}

void ScheduledRunLoop::invalidateTimer(TimerId id) {
    // Entries that are not timers carry the id 0, so erasing by it would drop all of them.
    if (id == 0)
        return;
    std::erase_if(entries_, [&](const Entry& e) { return e.timer == id; });
}

void ScheduledRunLoop::setMenuTracking(bool tracking) {
    tracking_ = tracking;
    // Entries held back during tracking may be overdue by now, so the loop has to look again.
    if (!tracking)
        wake();
}

void ScheduledRunLoop::insert(Entry entry) {
    entry.order = nextOrder_++;
    entries_.push_back(std::move(entry));
    wake();
}

void ScheduledRunLoop::drainInbox() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(inboxMutex_);
        // Swapping keeps the lock short; a thread in post() does not wait for the entries to be
        // built.
        work.swap(inbox_);
    }
    Seconds now = monotonicNow();
    for (auto& w : work) {
        Entry entry;
        // The whole batch shares one due time, so the rising order number alone keeps it in
        // posting sequence.
        entry.due = now;
        entry.work = std::move(w);
        entry.order = nextOrder_++;
        entries_.push_back(std::move(entry));
    }
}

bool ScheduledRunLoop::runnable(const Entry& entry) const {
    return !(tracking_ && entry.mode == RunLoopMode::Default);
}

int ScheduledRunLoop::runDue() {
    int ran = 0;
    for (;;) {
        // Drained on each round, so work posted by the work just run is picked up in this same
        // call.
        drainInbox();
        Seconds now = monotonicNow();
        auto best = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->due > now + 1e-9 || !runnable(*it))
                continue;
            if (best == entries_.end() || it->due < best->due ||
                (it->due == best->due && it->order < best->order)) {
                best = it;
            }
        }
        if (best == entries_.end())
            return ran;
        // Taken out of the list before it runs, because the work may add or cancel entries and so
        // invalidate the iterator.
        Entry entry = std::move(*best);
        entries_.erase(best);
        if (entry.timer != 0 && entry.repeats) {
            // Re-arm before running so the work may invalidate its own timer.
            Entry next;
            next.due = entry.due + entry.interval;
            // Missed ticks are dropped, not made up in a burst: with interval 1, due 10 and now
            // 13.5, the next time would be 11, which is past, so it becomes 14.5.
            if (next.due <= now)
                next.due = now + entry.interval;
            next.mode = entry.mode;
            next.timer = entry.timer;
            next.interval = entry.interval;
            next.repeats = true;
            // A copy, since this entry's own work is still to be called below.
            next.work = entry.work;
            next.order = nextOrder_++;
            entries_.push_back(std::move(next));
        }
        ++ran;
        entry.work();
    }
}

std::optional<Seconds> ScheduledRunLoop::nextDueTime() const {
    std::optional<Seconds> best;
    {
        std::lock_guard lock(inboxMutex_);
        // Work in the inbox has no due time yet; it counts as due now.
        if (!inbox_.empty())
            best = monotonicNow();
    }
    for (const auto& e : entries_) {
        if (!runnable(e))
            continue;
        if (!best || e.due < *best)
            best = e.due;
    }
    return best;
}

std::size_t ScheduledRunLoop::pendingCount() const {
    std::lock_guard lock(inboxMutex_);
    return entries_.size() + inbox_.size();
}

}  // namespace platform
