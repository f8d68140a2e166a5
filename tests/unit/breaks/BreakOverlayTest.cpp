/*
 * Follows a break across two simulated displays, from the fade in through the countdown bar to the
 * return of both wallpaper windows. The helper sets the break length on the shared model, starts
 * the break and advances to the moment the first display gets its bar; the tests then move the
 * clock and read the label, the window state and a count of finish notifications. The delegate has
 * to be launched before a break is started.
 */
#include <gtest/gtest.h>

#include "core/breaks/BreakRemindModel.h"
#include "core/breaks/ScreenRemindAlertToolsView.h"
#include "core/common/Notifications.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

class BreakOverlayTest : public AppDelegateFixture {
  protected:
    BreakOverlayTest() {
        sim.setWallClock(1'766'000'000);
        // The callback captures this, so the destructor has to remove the observer before the
        // fixture goes away.
        sim.defaultCenter().addObserver(this, kScreenRemindAlertDidFinished,
                                        [this](const platform::Notification&) { ++finished; });
    }
    ~BreakOverlayTest() override { sim.defaultCenter().removeObserver(this); }

    // A break of that many seconds, advanced to the darkest point of the fade,
    // where the first display puts up its bar.
    ScreenRemindAlertToolsView& startBreak(std::int64_t seconds) {
        BreakRemindModel::sharedInstance().setBreakTimeNumber(seconds);
        BreakRemindModel::sharedInstance().setBreakTimeType(BreakRemindModel::kUnitSeconds);
        BreakRemindModel::sharedInstance().startBreakNow(false);
        // Three seconds bring the fade to the point where the bar appears, and the countdown
        // starts there. Times in the tests are therefore counted from the return of this helper.
        sim.advance(3);
        auto bar = std::dynamic_pointer_cast<ScreenRemindAlertToolsView>(window(0).toolsView());
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    std::string label(ScreenRemindAlertToolsView& bar) {
        return bar.controls().text("countdownLabel");
    }
    bool floating(std::size_t i) { return window(i).isFloating(); }

    int finished = 0;
};

TEST_F(BreakOverlayTest, TheLabelShowsHoursMinutesAndSecondsLeft) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Hours are not turned into days and may take three digits: 172800 / 3600 gives 48, and 360000
    // / 3600 gives 100.
    for (Case c : {Case{180, "Have a break: 00:03:00"}, Case{59, "Have a break: 00:00:59"},
                   Case{7'200, "Have a break: 02:00:00"}, Case{360'000, "Have a break: 100:00:00"},
                   Case{172'800, "Have a break: 48:00:00"}, Case{0, "Have a break: 00:00:00"}}) {
        EXPECT_EQ(ScreenRemindAlertToolsView::labelText(c.seconds), c.text);
    }
}

TEST_F(BreakOverlayTest, ABreakCountsDownOnTheFirstDisplayAndReturnsBothWindows) {
    launch();
    auto& bar = startBreak(180);
    EXPECT_EQ(window(1).toolsView(), nullptr);  // only the first display has a bar
    EXPECT_EQ(bar.view()->superview(), window(0).window().contentView().get());
    EXPECT_EQ(bar.view()->hostedLayout().get(), &bar.controls());  // its controls inside it
    EXPECT_EQ(label(bar), "Have a break: 00:03:00");
    sim.advance(1);
    EXPECT_EQ(label(bar), "Have a break: 00:02:59");
    sim.advance(2);  // the fade in has ended
    EXPECT_TRUE(floating(0) && floating(1));
    EXPECT_TRUE(playing(0) && playing(1));
    // 1 + 2 + 176 is 179 seconds since the bar appeared, which leaves one of the 180.
    sim.advance(176);
    EXPECT_EQ(label(bar), "Have a break: 00:00:01");
    EXPECT_EQ(finished, 0);
    sim.advance(1);
    EXPECT_EQ(label(bar), "Have a break: 00:00:00");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(bar.view()->superview(), nullptr);
    EXPECT_FALSE(bar.isCounting());
    sim.advance(6);  // fade out and in again
    EXPECT_FALSE(floating(0) || floating(1));
    // Longer than the whole break, so a countdown that had started over would finish a second time
    // here.
    sim.advance(200);
    EXPECT_EQ(finished, 1);
}

TEST_F(BreakOverlayTest, SkippingEndsTheBreakAtOnceAndOnlyOnce) {
    launch();
    auto& bar = startBreak(180);
    sim.advance(10);
    // Ten seconds in, 170 are left. The 206 seconds advanced afterwards cover them, so a countdown
    // still running after the skip would raise the count to 2.
    static_cast<platform::sim::RecordingLayoutView&>(bar.controls()).click("skipButton");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(label(bar), "Have a break: 00:00:00");
    sim.advance(6);
    EXPECT_FALSE(floating(0) || floating(1));
    sim.advance(200);
    EXPECT_EQ(finished, 1);
}

TEST_F(BreakOverlayTest, TheUsersPauseHoldsAgainAfterTheBreak) {
    settings().setIsVideoPause(true);
    launch();
    sim.advance(2);
    ASSERT_FALSE(playing(0));
    startBreak(10);
    sim.advance(3);
    // A break plays the video on both displays even though the user's pause is on.
    EXPECT_TRUE(playing(0) && playing(1));
    // 3 + 8 is 11 seconds after the bar appeared, one past the end of the 10-second break.
    sim.advance(8);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(playing(0) || playing(1));
    sim.advance(6);
    EXPECT_FALSE(floating(0) || floating(1));
}

}  // namespace
}  // namespace parvonel::testing
