#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/DesktopPicture.h"
#include "platform/HotKeys.h"
#include "platform/InputIdleTime.h"
#include "platform/PowerSource.h"
#include "platform/WindowList.h"

namespace platform::sim {

// The windows a test puts on screen; counts how often the list is copied.
class SimWindowList : public WindowList {
  public:
    std::vector<WindowInfo> copyOnScreenWindows() override {
        ++copies;
        return windows;
    }
    std::vector<WindowInfo> windows;
    int copies = 0;
};

// Mains power until a test says otherwise.
class SimPowerSource : public PowerSource {
  public:
    double timeRemainingEstimate() override {
        ++queries;
        return estimate;
    }
    double estimate = kTimeRemainingUnlimited;
    int queries = 0;
};

// Idle time on the virtual clock: it grows as the clock moves, from the value
// a test set (0 at the start and after reportInput()).
class SimInputIdleTime : public InputIdleTime {
  public:
    explicit SimInputIdleTime(const Clock& clock) : clock_(clock), since_(clock.now()) {}
    double secondsSinceLastInputEvent() override {
        ++queries;
        return base_ + (clock_.now() - since_);
    }
    void reportInput() { setSecondsSinceLastInput(0); }
    // Exact until the clock moves on.
    void setSecondsSinceLastInput(double seconds) {
        base_ = seconds;
        since_ = clock_.now();
    }
    int queries = 0;

  private:
    const Clock& clock_;
    double base_ = 0;
    double since_;
};

// Records the pictures set per display; refuses files that do not exist, as a
// desktop does.
class SimDesktopPicture : public DesktopPicture {
  public:
    bool setDesktopImage(const std::string& path, std::size_t screenIndex) override;
    std::map<std::size_t, std::string> pictures;                // accepted, by display position
    std::vector<std::pair<std::size_t, std::string>> requests;  // every call in order
};

// Hot keys registered in memory; a test presses keys and may mark keys as held
// by another program.
class SimHotKeyCenter : public HotKeyCenter {
  public:
    struct Registration {
        HotKeyRef ref = 0;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;
    };

    void installHandler(Handler handler) override {
        handler_ = std::move(handler);
        ++installs;
    }
    bool hasHandler() const override { return static_cast<bool>(handler_); }
    int registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                       HotKeyRef& ref) override;
    int unregisterHotKey(HotKeyRef ref) override;

    // A press of keyCode without modifiers: reaches the handler once when the
    // key is registered. Returns whether it was delivered.
    bool press(std::uint32_t keyCode);
    // Delivers an event with this identifier whether or not it is registered.
    int deliver(HotKeyID id);

    std::vector<Registration> registrations;  // in registration order
    std::vector<std::uint32_t> heldByOthers;  // key codes another program holds
    int installs = 0;
    int lastStatus = 0;

  private:
    Handler handler_;
    HotKeyRef nextRef_ = 1;
};

}  // namespace platform::sim
