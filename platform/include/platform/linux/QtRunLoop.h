#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>

#include "platform/ScheduledRunLoop.h"

namespace platform::real {

// The main run loop on Qt's event loop: one single-shot timer armed for the
// earliest due work; posts from other threads wake it through a queued call.
class QtRunLoop : public ScheduledRunLoop {
  public:
    QtRunLoop();
    ~QtRunLoop() override;

  protected:
    Seconds monotonicNow() const override;
    void wake() override;

  private:
    void reschedule();
    void fire();

    QObject context_;
    QTimer timer_;
    std::atomic<bool> wakePending_{false};
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace platform::real
