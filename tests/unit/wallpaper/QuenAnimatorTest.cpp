/*
 * Checks how animation groups change a view's alpha over simulated time. Each test makes its
 * changes through platform::animator inside a group's change block, then steps the clock with
 * sim.advance and reads the alpha. Completion blocks, where given, count their runs, which shows
 * both when they fire and that they fire once.
 */
#include <gtest/gtest.h>

#include "core/wallpaper/QuenAnimator.h"
#include "platform/sim/SimPlatform.h"

namespace {

using parvonel::QuenAnimator;

class QuenAnimatorTest : public ::testing::Test {
  protected:
    platform::sim::SimPlatform sim;
    std::shared_ptr<platform::View> view = sim.windowServer().makeView({0, 0, 100, 100});
};

TEST_F(QuenAnimatorTest, ChangesThroughTheAnimatorTakeTheDurationAndTheCompletionRunsAfterIt) {
    int completions = 0;
    QuenAnimator::animateWithDuration(
        2.0, [&] { platform::animator(*view).setAlphaValue(0); }, [&] { ++completions; });
    EXPECT_DOUBLE_EQ(view->alphaValue(), 1.0);
    sim.advance(0.5);
    // A quarter of the 2 s has passed, so a linear fade from 1 to 0 stands at 0.75.
    EXPECT_NEAR(view->alphaValue(), 0.75, 1e-6);
    // 0.5 + 1.49 = 1.99 s, just short of the duration, so the completion must still be pending.
    sim.advance(1.49);
    EXPECT_EQ(completions, 0);
    EXPECT_GT(view->alphaValue(), 0.0);
    sim.advance(0.01);
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(view->alphaValue(), 0.0);
    // The group is over: a change outside any group takes the default duration.
    EXPECT_DOUBLE_EQ(sim.animationContext().duration(),
                     platform::AnimationContext::kDefaultDuration);
}

TEST_F(QuenAnimatorTest, CompletionWaitsWhileAMenuIsTrackedAndZeroDurationIsImmediate) {
    int completions = 0;
    QuenAnimator::animateWithDuration(
        0.0, [&] { platform::animator(*view).setAlphaValue(0.25); }, [&] { ++completions; });
    EXPECT_DOUBLE_EQ(view->alphaValue(), 0.25);

    sim.mainRunLoop().setMenuTracking(true);
    sim.advance(1.0);
    EXPECT_EQ(completions, 0);
    sim.mainRunLoop().setMenuTracking(false);
    // A step of zero adds no time, yet it lets the waiting completion run now that tracking is
    // off.
    sim.advance(0.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(QuenAnimatorTest, NestedGroupsRestoreTheOuterDuration) {
    auto other = sim.windowServer().makeView({0, 0, 10, 10});
    QuenAnimator::animateWithDuration(4.0, [&] {
        QuenAnimator::animateWithDuration(1.0,
                                          [&] { platform::animator(*other).setAlphaValue(0); });
        // This change comes after the inner group has ended and must take 4 s again, so 1 s later
        // it stands at 0.75.
        platform::animator(*view).setAlphaValue(0);
    });
    sim.advance(1.0);
    EXPECT_DOUBLE_EQ(other->alphaValue(), 0.0);
    EXPECT_NEAR(view->alphaValue(), 0.75, 1e-6);
}

}  // namespace
