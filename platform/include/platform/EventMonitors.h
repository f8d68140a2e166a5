#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Kinds of input event, as bits of a monitor's mask.
inline constexpr std::uint64_t kEventMaskLeftMouseDown = 1u << 1;
inline constexpr std::uint64_t kEventMaskKeyDown = 1u << 10;

struct Event {
    std::uint64_t type = 0;  // the mask bit of its kind
};

using EventMonitorToken = std::uint64_t;

// Local event monitors: a handler sees every key press or left click that
// reaches this program while the monitor is installed. A monitor only looks:
// the event still goes to the window or control it was meant for. Main thread
// only; handlers run on the main thread and may add or remove monitors.
class EventMonitors {
  public:
    using Handler = std::function<void(const Event&)>;

    virtual ~EventMonitors() = default;

    // A token for removeMonitor(); never 0.
    EventMonitorToken addLocalMonitorForEventsMatchingMask(std::uint64_t mask, Handler handler);
    // Unknown or already removed tokens are ignored.
    void removeMonitor(EventMonitorToken token);
    std::size_t monitorCount() const { return monitors_.size(); }
    // The kinds that some monitor waits for.
    std::uint64_t monitoredMask() const;

  protected:
    // Hands an event to each matching monitor installed when it arrived and
    // still installed when its turn comes.
    void dispatch(const Event& event);
    // The union of the monitors' masks changed: the implementation starts or
    // stops listening for those kinds.
    virtual void monitoredMaskChanged(std::uint64_t mask) = 0;

  private:
    struct Monitor {
        EventMonitorToken token;
        std::uint64_t mask;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Monitor> monitors_;
    EventMonitorToken nextToken_ = 1;
};

}  // namespace platform
