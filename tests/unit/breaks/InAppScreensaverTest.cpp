/*
 * Tests the screensaver that runs inside the app by raising the wallpaper windows of both displays
 * to floating. The first start shows an introduction popover, and only accepting it lets the
 * windows float; later starts skip it. While the screensaver runs, event monitors wait for a key
 * press or left click, which lowers the windows, removes the monitors and still passes the event
 * on. Tests that are not about the introduction mark it as seen before they launch.
 */
#include <gtest/gtest.h>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

class InAppScreensaverTest : public AppDelegateFixture {
  protected:
    platform::sim::SimEventMonitors& input() { return sim.simEventMonitors(); }
    // Tests use this one to show that no window floats and the next to show that both do, so a
    // state with a single floating window fails either way.
    bool anyFloating() { return window(0).isFloating() || window(1).isFloating(); }
    bool allFloating() { return window(0).isFloating() && window(1).isFloating(); }
    platform::sim::RecordingLayoutView* introduction() {
        return sim.simViews().lastView("InAppScreensaverViewController");
    }
    // Searches the open popovers by layout name, since others may be shown too, and skips one that
    // has no content controller.
    bool introductionShown() {
        for (auto* popover : sim.simViews().shownPopovers()) {
            auto* content = popover->contentViewController().get();
            if (content && content->layoutName() == "InAppScreensaverViewController")
                return true;
        }
        return false;
    }
    // Marks the introduction as seen without showing it, so a start goes straight to floating.
    void accepted() { QorinCommon::showViewDidShowed(QorinCommon::kScreensaverIntroView); }
};

TEST_F(InAppScreensaverTest, FirstUseShowsTheIntroductionAndOnlyAcceptingStarts) {
    struct Case {
        const char* label;
        const char* button;  // null: the popover closes some other way
        bool starts;
    };
    // The accepted case has to come last: the mark it leaves outlasts the delegate, and the other
    // two need an introduction that has not been accepted.
    for (Case c :
         {Case{"declined", "cancelButton", false}, Case{"closed otherwise", nullptr, false},
          Case{"accepted", "presentButton", true}}) {
        SCOPED_TRACE(c.label);
        launch();
        app->showScreenSaverAction();
        ASSERT_TRUE(introductionShown());
        ASSERT_TRUE(introduction()->layoutFound());
        EXPECT_TRUE(introduction()->unknownControls.empty());
        EXPECT_FALSE(anyFloating());
        // Input is not watched while the introduction is up, so a click on its buttons cannot be
        // taken as the end of a screensaver.
        EXPECT_TRUE(app->eventMonitorArray().empty());
        if (c.button)
            introduction()->click(c.button);
        else
            sim.simViews().shownPopovers().back()->close();
        EXPECT_FALSE(introductionShown());
        EXPECT_EQ(allFloating(), c.starts);
        // One start installs two monitors, for key presses and for left clicks.
        EXPECT_EQ(app->eventMonitorArray().size(), c.starts ? 2u : 0u);
        EXPECT_EQ(QorinCommon::shouldShowViewType(QorinCommon::kScreensaverIntroView), !c.starts);
        // Ends the screensaver in the accepted case. In the other two nothing floats, and a key
        // press must not change that.
        input().pressKey();
        EXPECT_FALSE(anyFloating());
        // The next start: the introduction again unless it was accepted.
        app->showScreenSaverAction();
        EXPECT_EQ(introductionShown(), !c.starts);
        EXPECT_EQ(allFloating(), c.starts);
        input().leftClick();
        // Declined cases have the introduction open again at this point, and it must not still
        // count as shown in the next case.
        for (auto* popover : sim.simViews().shownPopovers())
            popover->close();
        app.reset();
        sim.runPending();
    }
}

TEST_F(InAppScreensaverTest, TheFirstKeyPressOrLeftClickEndsItAndStillReachesTheControl) {
    struct Case {
        const char* label;
        int starts;
        void (platform::sim::SimEventMonitors::*press)();
    };
    // Two starts in a row leave two pairs of monitors, four in all. A single event has to remove
    // them all, or one would stay behind with no screensaver to end.
    for (Case c : {Case{"key", 1, &platform::sim::SimEventMonitors::pressKey},
                   Case{"click", 1, &platform::sim::SimEventMonitors::leftClick},
                   Case{"two starts, one key", 2, &platform::sim::SimEventMonitors::pressKey},
                   Case{"two starts, one click", 2, &platform::sim::SimEventMonitors::leftClick}}) {
        SCOPED_TRACE(c.label);
        accepted();
        launch();
        for (int i = 0; i < c.starts; ++i)
            app->showScreenSaverAction();
        EXPECT_FALSE(introductionShown());
        EXPECT_TRUE(allFloating());
        EXPECT_EQ(app->eventMonitorArray().size(), 2u * c.starts);
        EXPECT_EQ(input().monitorCount(), 2u * c.starts);
        input().rightClick();  // no monitor waits for it
        EXPECT_TRUE(allFloating());
        // The counters run on across cases, so the check below compares with the values from just
        // before the event.
        const int keys = input().keysReachingControls;
        const int clicks = input().clicksReachingControls;
        (input().*c.press)();
        EXPECT_FALSE(anyFloating());
        EXPECT_TRUE(app->eventMonitorArray().empty());
        EXPECT_EQ(input().monitorCount(), 0u);
        EXPECT_EQ(input().listeningMask, 0u);
        // Exactly one more event got through: the monitors watch the key or click without
        // swallowing it.
        EXPECT_EQ(input().keysReachingControls + input().clicksReachingControls, keys + clicks + 1);
        app.reset();
    }
}

TEST_F(InAppScreensaverTest, TheEndReturnsTheUsersPauseAndIconLevel) {
    struct Case {
        const char* label;
        bool pause;
        bool hideIcons;
        platform::WindowLevelKey level;
    };
    // The level is where the windows must land afterwards: the ordinary desktop level, or the
    // backstop menu level when the user hides desktop icons.
    for (Case c : {Case{"plain", false, false, platform::WindowLevelKey::Desktop},
                   Case{"user's pause on", true, false, platform::WindowLevelKey::Desktop},
                   Case{"hidden icons on", false, true, platform::WindowLevelKey::BackstopMenu}}) {
        SCOPED_TRACE(c.label);
        accepted();
        settings().setIsVideoPause(c.pause);
        settings().setHideDesktopIcons(c.hideIcons);
        launch();
        // Gives the user's pause time to take effect, so playback during the screensaver is a real
        // change from a paused state.
        sim.advance(2);
        EXPECT_EQ(playing(0), !c.pause);
        app->showScreenSaverAction();
        sim.advance(3);  // the pause rules leave floating windows alone
        EXPECT_TRUE(playing(0) && playing(1));
        input().pressKey();
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(window(i).window().level(), platform::windowLevelForKey(c.level));
            // Only the paused case has a state to go back to; the others make no claim about
            // playback here.
            if (c.pause) {
                EXPECT_FALSE(playing(i));
            }
        }
        app.reset();
    }
}

TEST_F(InAppScreensaverTest, TheHotKeyAndTheMenuItemStartIt) {
    accepted();
    launch();
    // Posts the notification the hot key leads to, so no key has to be registered or pressed.
    sim.defaultCenter().post(kKovraNotificationInappScreensaver);
    EXPECT_TRUE(allFloating());
    // Ends the first run, so the floating windows at the end can only come from the menu item.
    input().leftClick();
    EXPECT_TRUE(app->isOpenerAvailable(AppDelegate::Opener::InAppScreensaver));
    auto& menu = *app->subMenu();
    for (std::size_t i = 0; i < menu.numberOfItems(); ++i) {
        auto& item = *menu.itemAtIndex(i);
        // If no item had this title nothing would be performed, and the final check would fail.
        if (item.title() == "In-app ScreenSaver") {
            EXPECT_TRUE(item.isEnabled());
            item.performAction();
        }
    }
    EXPECT_TRUE(allFloating());
}

}  // namespace
}  // namespace parvonel::testing
