#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/RunLoop.h"

namespace parvonel {

// A repeating one-second countdown in whole seconds. Each tick reports the
// seconds left; at zero it starts over and reports the time-out. Its first
// evaluation runs inside the constructor, before callbacks can be attached,
// so the first report comes one second after creation. The owner ends it with
// removeTimers().
class QorinTimer : public std::enable_shared_from_this<QorinTimer> {
  public:
    // Creates the countdown and starts it; the running timer keeps it alive
    // until removeTimers().
    static std::shared_ptr<QorinTimer> initWithTimeLength(std::int64_t seconds);
    ~QorinTimer();
    QorinTimer(const QorinTimer&) = delete;
    QorinTimer& operator=(const QorinTimer&) = delete;

    void countdownAction();
    void removeTimers();
    static std::int64_t currentTimeInterval();

    void setTimeLeftBlock(std::function<void(std::int64_t)> block) {
        timeLeftBlock_ = std::move(block);
    }
    void setTimeOutBlock(std::function<void()> block) { timeOutBlock_ = std::move(block); }
    std::int64_t startTimePoint() const { return startTimePoint_; }
    std::int64_t breakSeconds() const { return breakSeconds_; }
    bool isRunning() const { return timer_.has_value(); }

  private:
    QorinTimer() = default;

    std::function<void(std::int64_t)> timeLeftBlock_;
    std::function<void()> timeOutBlock_;
    std::optional<platform::TimerId> timer_;
    std::int64_t startTimePoint_ = 0;
    std::int64_t breakSeconds_ = 0;
};

}  // namespace parvonel
