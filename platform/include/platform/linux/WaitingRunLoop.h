#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/ScheduledRunLoop.h"

namespace platform::real {

// A main run loop for command-line tools and integration tests: real time,
// run by the caller until a condition holds.
class WaitingRunLoop : public ScheduledRunLoop {
  public:
    // Runs due work and waits for more until done() holds or the limit passes.
    bool runUntil(const std::function<bool()>& done, Seconds limit);

  protected:
    Seconds monotonicNow() const override;
    void wake() override;

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakePending_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace platform::real
