/*
 * Keeps a list of event handlers, each with a mask of event types, and hands an event to those
 * whose mask matches, in order of registration. Adding or removing a monitor calls
 * monitoredMaskChanged() only when the union of the masks changes.
 */
#include "platform/EventMonitors.h"

#include <algorithm>

namespace platform {

EventMonitorToken EventMonitors::addLocalMonitorForEventsMatchingMask(std::uint64_t mask,
                                                                      Handler handler) {
    const std::uint64_t before = monitoredMask();
    const EventMonitorToken token = nextToken_++;
    monitors_.push_back({token, mask, std::make_shared<Handler>(std::move(handler))});
    // A second monitor for bits that are already covered leaves the union as it was, so no call is
    // made.
    if (monitoredMask() != before)
        monitoredMaskChanged(monitoredMask());
    return token;
}

void EventMonitors::removeMonitor(EventMonitorToken token) {
    const std::uint64_t before = monitoredMask();
    std::erase_if(monitors_, [token](const Monitor& m) { return m.token == token; });
    if (monitoredMask() != before)
        monitoredMaskChanged(monitoredMask());
}

std::uint64_t EventMonitors::monitoredMask() const {
    std::uint64_t mask = 0;
    for (const auto& m : monitors_)
        mask |= m.mask;
    return mask;
}

void EventMonitors::dispatch(const Event& event) {
    // Tokens are collected first because a handler may change monitors_ and invalidate its
    // iterators. A monitor added by a handler waits for the next event.
    std::vector<EventMonitorToken> due;
    for (const auto& m : monitors_) {
        if (m.mask & event.type)
            due.push_back(m.token);
    }
    for (EventMonitorToken token : due) {
        auto it = std::find_if(monitors_.begin(), monitors_.end(),
                               [token](const Monitor& m) { return m.token == token; });
        if (it == monitors_.end())
            continue;  // removed by an earlier handler of this event
        // Held here: the handler may remove its own monitor.
        std::shared_ptr<Handler> handler = it->handler;
        (*handler)(event);
    }
}

}  // namespace platform
