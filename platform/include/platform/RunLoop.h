#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using Seconds = double;

// Modes of the main run loop. Work in the default mode waits while a menu is
// being tracked; work in the common modes fires anyway.
enum class RunLoopMode { Default, Common };

using TimerId = std::uint64_t;

// The main thread's run loop. Everything but post() must be called on the main
// thread; post() may be called from any thread.
class RunLoop {
  public:
    virtual ~RunLoop() = default;

    // Queue work to run on the main thread as soon as possible (common modes).
    virtual void post(std::function<void()> work) = 0;

    // Run work on the main thread after a delay (common modes, not cancellable).
    virtual void postAfter(Seconds delay, std::function<void()> work) = 0;

    // A delayed perform: runs after the delay unless cancelled by its target and
    // operation name first.
    virtual void performAfter(const void* target, std::string_view name, Seconds delay,
                              std::function<void()> work,
                              RunLoopMode mode = RunLoopMode::Default) = 0;
    virtual void cancelPerforms(const void* target, std::string_view name) = 0;
    virtual void cancelAllPerforms(const void* target) = 0;

    // A timer that fires every interval (or once) until invalidated.
    virtual TimerId scheduleTimer(Seconds interval, bool repeats, std::function<void()> work,
                                  RunLoopMode mode = RunLoopMode::Default) = 0;
    virtual void invalidateTimer(TimerId id) = 0;

    // Set while a menu is open: default-mode work is held back until it closes.
    virtual void setMenuTracking(bool tracking) = 0;
    virtual bool isMenuTracking() const = 0;
};

}  // namespace platform
