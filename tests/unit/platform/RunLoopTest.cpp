/*
 * Exercises the main run loop of the simulated platform: posted work, delayed and cancellable
 * performs, timers, menu tracking and posts from another thread. Time is virtual, so nothing runs
 * until a test calls advance or runPending, and no test sleeps. Callbacks append to a shared
 * vector or raise a counter, and the assertions compare what ran, and in which order, after each
 * step.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sim/SimPlatform.h"

using platform::RunLoopMode;

namespace {

class RunLoopTest : public ::testing::Test {
  protected:
    platform::sim::SimPlatform sim;
    platform::RunLoop& loop = sim.mainRunLoop();
    std::vector<std::string> ran;
    int target = 0;
};

TEST_F(RunLoopTest, DelayedWorkRunsAtItsTimeInOrder) {
    loop.postAfter(1.0, [&] { ran.push_back("b@1.0"); });
    loop.postAfter(0.5, [&] { ran.push_back("a@0.5"); });
    loop.post([&] { ran.push_back("now"); });
    // One hundredth before the 0.5 item is due. The next step lands exactly on 0.5, which shows
    // that work runs at its due time and not just after it.
    sim.advance(0.49);
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    sim.advance(0.01);
    EXPECT_EQ(ran.back(), "a@0.5");
    sim.advance(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "a@0.5", "b@1.0"}));
}

TEST_F(RunLoopTest, CancelledPerformNeverRunsAndOthersSurvive) {
    int other = 0;
    loop.performAfter(&target, "save", 1.0, [&] { ran.push_back("save"); });
    loop.performAfter(&target, "check", 1.0, [&] { ran.push_back("check"); });
    loop.performAfter(&other, "save", 1.0, [&] { ran.push_back("other"); });
    loop.cancelPerforms(&target, "save");
    sim.advance(2);
    // Both survivors were due at the same moment, so this also fixes their order: equal times run
    // in the order they were scheduled.
    EXPECT_EQ(ran, (std::vector<std::string>{"check", "other"}));
    loop.performAfter(&target, "a", 1.0, [&] { ran.push_back("a"); });
    loop.performAfter(&target, "b", 1.0, [&] { ran.push_back("b"); });
    loop.cancelAllPerforms(&target);
    sim.advance(2);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(RunLoopTest, DebounceRearmsFromTheLastRequest) {
    for (int i = 0; i < 5; ++i) {
        loop.cancelPerforms(&target, "save");
        loop.performAfter(&target, "save", 1.0, [&] { ran.push_back("save"); });
        sim.advance(0.1);
    }
    // The last request was made at 0.4, so it is due at 1.4. The loop leaves the clock at 0.5,
    // this step takes it to 1.39 and the next to 1.41.
    sim.advance(0.89);
    EXPECT_TRUE(ran.empty());
    sim.advance(0.02);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(RunLoopTest, DefaultModeWaitsWhileAMenuIsTracked) {
    loop.performAfter(&target, "default", 0.5, [&] { ran.push_back("default"); });
    loop.performAfter(
        &target, "common", 0.5, [&] { ran.push_back("common"); }, RunLoopMode::Common);
    loop.postAfter(0.5, [&] { ran.push_back("queue"); });
    loop.setMenuTracking(true);
    sim.advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"common", "queue"}));
    loop.setMenuTracking(false);
    // Leaving menu tracking does not itself have to run the overdue perform; this drains it
    // without moving the clock.
    sim.runPending();
    EXPECT_EQ(ran.back(), "default");
}

TEST_F(RunLoopTest, RepeatingTimerFiresUntilInvalidated) {
    int ticks = 0;
    platform::TimerId id = loop.scheduleTimer(1.0, true, [&] { ++ticks; });
    sim.advance(3.5);
    EXPECT_EQ(ticks, 3);
    loop.invalidateTimer(id);
    sim.advance(3);
    EXPECT_EQ(ticks, 3);
    // A timer may end itself from its own tick.
    platform::TimerId self = 0;
    // The id exists only after scheduleTimer returns, so the callback captures self by reference
    // and reads it when it ticks.
    self = loop.scheduleTimer(1.0, true, [&] {
        // The count carries on from 3, so the timer ends itself on its second tick.
        if (++ticks == 5)
            loop.invalidateTimer(self);
    });
    sim.advance(10);
    EXPECT_EQ(ticks, 5);
}

TEST_F(RunLoopTest, WorkScheduledFromWorkRunsWithinTheSameAdvance) {
    loop.postAfter(1.0, [&] {
        ran.push_back("first");
        loop.postAfter(1.0, [&] { ran.push_back("second"); });
    });
    sim.advance(2.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    // The inner delay counts from the first item's due time: 1.0 + 1.0 is still inside this
    // advance.
    EXPECT_DOUBLE_EQ(sim.time().monotonic, 2.0);
}

TEST_F(RunLoopTest, PostFromAnotherThreadRunsOnTheLoop) {
    std::thread worker([&] { loop.post([&] { ran.push_back("from worker"); }); });
    worker.join();
    EXPECT_TRUE(ran.empty());
    sim.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"from worker"}));
}

}  // namespace
