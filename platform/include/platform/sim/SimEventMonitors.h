#pragma once

#include <cstdint>

#include "platform/EventMonitors.h"

namespace platform::sim {

// Input that a test makes: a key press or a click reaches the program's
// monitors and then the control under it, which counts it.
class SimEventMonitors : public EventMonitors {
  public:
    void pressKey() { deliver(kEventMaskKeyDown); }
    void leftClick() { deliver(kEventMaskLeftMouseDown); }
    // Another button: no monitor of the system waits for it.
    void rightClick() { deliver(1u << 3); }

    int keysReachingControls = 0;
    int clicksReachingControls = 0;
    std::uint64_t listeningMask = 0;  // what a real source would listen for

  protected:
    void monitoredMaskChanged(std::uint64_t mask) override { listeningMask = mask; }

  private:
    void deliver(std::uint64_t type) {
        dispatch(Event{type});
        if (type == kEventMaskKeyDown)
            ++keysReachingControls;
        else
            ++clicksReachingControls;
    }
};

}  // namespace platform::sim
