#pragma once

#include "platform/Clock.h"
#include "platform/ScheduledRunLoop.h"

namespace platform::sim {

// Virtual time shared by the sim run loop and the sim clock. Nothing moves it
// but the test.
class VirtualTime {
  public:
    double monotonic = 0;          // seconds since the sim started
    double epoch = 1'766'000'000;  // wall-clock seconds at monotonic 0
};

class SimClock : public Clock {
  public:
    explicit SimClock(VirtualTime& time) : time_(time) {}
    double now() const override { return time_.epoch + time_.monotonic; }

  private:
    VirtualTime& time_;
};

// A run loop on virtual time: work runs only inside advance() and runPending().
class SimRunLoop : public ScheduledRunLoop {
  public:
    explicit SimRunLoop(VirtualTime& time) : time_(time) {}

    // Moves virtual time forward, running every piece of work at its due time
    // in order (work scheduled meanwhile runs too when it falls due in range).
    void advance(Seconds seconds);
    // Runs work that is due now (posted work) without moving time.
    void runPending() { runDue(); }

  protected:
    Seconds monotonicNow() const override { return time_.monotonic; }

  private:
    VirtualTime& time_;
};

}  // namespace platform::sim
