#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"

namespace platform {

// The scheduling shared by the sim and the real run loop: a queue of due work
// ordered by time and arrival, with modes, cancellable performs and timers.
// A subclass supplies the time (monotonic seconds) and is told when the
// earliest due time changes, so it can arrange to be woken.
class ScheduledRunLoop : public RunLoop {
  public:
    ScheduledRunLoop();
    ~ScheduledRunLoop() override;

    void post(std::function<void()> work) override;
    void postAfter(Seconds delay, std::function<void()> work) override;
    void performAfter(const void* target, std::string_view name, Seconds delay,
                      std::function<void()> work, RunLoopMode mode) override;
    void cancelPerforms(const void* target, std::string_view name) override;
    void cancelAllPerforms(const void* target) override;
    TimerId scheduleTimer(Seconds interval, bool repeats, std::function<void()> work,
                          RunLoopMode mode) override;
    void invalidateTimer(TimerId id) override;
    void setMenuTracking(bool tracking) override;
    bool isMenuTracking() const override { return tracking_; }

    // Runs everything that is due at the current time, including work that
    // becomes due while running (posted with no delay). Returns the number run.
    int runDue();
    // The earliest time at which runnable work is due, if any.
    std::optional<Seconds> nextDueTime() const;
    // Number of entries waiting (tests).
    std::size_t pendingCount() const;

  protected:
    virtual Seconds monotonicNow() const = 0;
    // The earliest due time may have moved earlier; called on any thread.
    virtual void wake() {}

  private:
    struct Entry {
        Seconds due = 0;
        std::uint64_t order = 0;
        RunLoopMode mode = RunLoopMode::Common;
        const void* target = nullptr;
        std::string name;
        TimerId timer = 0;
        Seconds interval = 0;
        bool repeats = false;
        std::function<void()> work;
    };
    void insert(Entry entry);
    void drainInbox();
    bool runnable(const Entry& entry) const;

    std::vector<Entry> entries_;  // main thread only
    mutable std::mutex inboxMutex_;
    std::vector<std::function<void()>> inbox_;
    std::uint64_t nextOrder_ = 1;
    TimerId nextTimer_ = 1;
    bool tracking_ = false;
};

}  // namespace platform
