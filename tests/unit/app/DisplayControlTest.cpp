/*
 * Checks which displays show the wallpaper, which window has the sound and how windows follow
 * displays that come and go. Tests act through the displays submenu, settings, hot-key
 * notifications or a new screen layout, then compare menu state, stored values, window alpha and
 * player state. A hidden display keeps its window, at alpha 0 with the player paused, so showing
 * it again needs no new one. Mute and pause are separate player states, which is why audible sound
 * is judged by both together.
 */
#include <gtest/gtest.h>

#include "core/common/Notifications.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

class DisplayControlTest : public AppDelegateFixture {
  protected:
    // Clicks a displays-submenu item; hiding asks first, and is confirmed here.
    void toggleDisplay(std::size_t i, bool confirm = true) {
        // Hiding leaves a popover open that must be answered, while showing acts at once. The last
        // alert view may be left over from an earlier hide, so it is clicked only while a popover
        // is actually shown.
        displayItem(i).performAction();
        if (auto* view = sim.simViews().lastView("InfoAlertViewController");
            view && !sim.simViews().shownPopovers().empty())
            view->click(confirm ? "confirmButton" : "cancelButton");
    }
    // Heard: playing and not muted.
    bool hasSound(std::size_t i) { return playing(i) && !muted(i); }
};

// Two sets of keys are in play: the show map is keyed by the menu titles, such as "Display 1", and
// holds "1" or "0" as text, while windows carry screen ids such as "second_screen_1".
TEST_F(DisplayControlTest, FirstLaunchShowsEveryDisplayAndFillsTheShowMap) {
    launch();
    ASSERT_EQ(app->windows().size(), 2u);
    ASSERT_EQ(app->screenControlMenu()->numberOfItems(), 2u);
    EXPECT_EQ(displayItem(0).title(), "Mac Display");
    EXPECT_EQ(displayItem(1).title(), "Display 1");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(displayItem(i).state(), platform::kControlStateOn);
        EXPECT_EQ(alpha(i), 1.0);
        EXPECT_TRUE(playing(i));
    }
    EXPECT_EQ(settings().screenShowDict(),
              (PreferencesModel::StringMap{{"Mac Display", "1"}, {"Display 1", "1"}}));
    EXPECT_EQ(window(0).screenId(), "main_screen");
    EXPECT_EQ(window(1).screenId(), "second_screen_1");
    EXPECT_EQ(window(1).window().frame(), kRight);
}

TEST_F(DisplayControlTest, StoredHiddenDisplayStaysHiddenAtLaunch) {
    // Stored before launch(), so the delegate must respect an existing entry instead of filling in
    // "1".
    settings().screenShowDict()["Display 1"] = "0";
    launch();
    EXPECT_EQ(displayItem(1).state(), platform::kControlStateOff);
    EXPECT_EQ(alpha(1), 0.0);
    EXPECT_FALSE(playing(1));
}

// Hiding passes through three stages: asking changes nothing, cancelling leaves everything as it
// was, and confirming updates the menu check, the show map, the window and the player, with a save
// left pending.
TEST_F(DisplayControlTest, HidingAsksFirstShowingDoesNot) {
    launch();
    displayItem(1).performAction();
    auto shown = sim.simViews().shownPopovers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->behavior(), platform::PopoverBehavior::Semitransient);
    auto* view = sim.simViews().lastView("InfoAlertViewController");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->unknownControls.empty());
    EXPECT_EQ(view->text("infoTextfield"),
              "Would you like to hide the Parvonel on this display? You can restore it later in "
              "\u2018Displays Control\u2019.");
    EXPECT_EQ(view->text("confirmButton"), "Confirm");
    EXPECT_EQ(alpha(1), 1.0);  // nothing changes before the answer

    view->click("cancelButton");
    EXPECT_EQ(alpha(1), 1.0);
    EXPECT_EQ(displayItem(1).state(), platform::kControlStateOn);

    toggleDisplay(1);
    EXPECT_EQ(displayItem(1).state(), platform::kControlStateOff);
    EXPECT_EQ(settings().screenShowDict()["Display 1"], "0");
    EXPECT_EQ(alpha(1), 0.0);
    EXPECT_FALSE(playing(1));
    EXPECT_TRUE(settings().hasPendingSave());

    // An unchanged number of popovers shows that no question was asked this time.
    int popoversBefore = static_cast<int>(sim.simViews().popovers.size());
    displayItem(1).performAction();  // showing again: at once
    EXPECT_EQ(static_cast<int>(sim.simViews().popovers.size()), popoversBefore);
    EXPECT_EQ(alpha(1), 1.0);
    EXPECT_TRUE(playing(1));
    EXPECT_EQ(settings().screenShowDict()["Display 1"], "1");
}

// Hiding pauses a player but need not mute it, so the first window may stay unmuted without being
// heard. Once the first display is shown again it takes the sound back, and the second is muted
// although it is still hidden.
TEST_F(DisplayControlTest, SoundGoesToTheFirstShownDisplayOnly) {
    launch();
    EXPECT_FALSE(muted(0));
    EXPECT_TRUE(muted(1));

    toggleDisplay(0);  // the first display hidden: the second gets the sound
    EXPECT_FALSE(muted(1));
    EXPECT_FALSE(muted(0));  // keeps its earlier state, while paused
    EXPECT_FALSE(playing(0));

    toggleDisplay(1);  // no display shown: no window has sound
    EXPECT_FALSE(hasSound(0));
    EXPECT_FALSE(hasSound(1));
    toggleDisplay(0);
    EXPECT_TRUE(hasSound(0));
    EXPECT_FALSE(hasSound(1));
    EXPECT_TRUE(muted(1));
}

TEST_F(DisplayControlTest, HidingTheOnlyShownDisplayLeavesNoSoundAndShowingItGivesItBack) {
    // Replaces the two displays set up by the fixture's constructor and has to come before
    // launch(), which builds the windows from the layout.
    useScreens({kLeft});
    launch();
    ASSERT_TRUE(hasSound(0));
    toggleDisplay(0);
    EXPECT_FALSE(hasSound(0));
    toggleDisplay(0);
    EXPECT_TRUE(hasSound(0));
}

// The stored level 30 becomes a player volume of 0.3, in the muted windows too, so unmuting later
// needs no further volume change. The hot key flips the stored mute; afterwards just the first
// window is audible again.
TEST_F(DisplayControlTest, VolumeReachesEveryWindowEvenWhenMuting) {
    launch();
    settings().setVolumeLevel(30);
    settings().setIsVideoMute(true);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(muted(i));
        EXPECT_NEAR(player(i).volume(), 0.3, 1e-6);
    }
    sim.defaultCenter().post(kKovraNotificationMute);  // the mute hot key
    EXPECT_FALSE(settings().isVideoMute());
    EXPECT_FALSE(muted(0));
    EXPECT_TRUE(muted(1));
}

TEST_F(DisplayControlTest, UnpluggedDisplayKeepsItsWindowBehindAndReusesItWhenBack) {
    launch();
    // Kept to compare identity: the same address after replugging means that the window was reused
    // and not rebuilt.
    MainWindow* second = &window(1);
    settings().screenVideoPathDict()["second_screen_1"] = settings().ensurePlayVideoPath();

    useScreens({kLeft});
    ASSERT_EQ(app->windows().size(), 2u);
    EXPECT_EQ(alpha(1), 0.0);
    EXPECT_FALSE(playing(1));
    // The menu lists connected displays while windows() still holds both, so the two sizes differ
    // here.
    EXPECT_EQ(app->screenControlMenu()->numberOfItems(), 1u);

    // The display returns below the first one and with another size, yet it gets the old window,
    // moved to the new frame.
    useScreens({kLeft, {0, 1080, 2560, 1440}});
    ASSERT_EQ(app->windows().size(), 2u);
    EXPECT_EQ(&window(1), second);
    EXPECT_EQ(alpha(1), 1.0);
    EXPECT_TRUE(playing(1));
    EXPECT_EQ(window(1).window().frame(), (platform::Rect{0, 1080, 2560, 1440}));
    EXPECT_EQ(app->screenControlMenu()->numberOfItems(), 2u);
}

// Both existing windows are taken by connected displays, so the third display, at x = 1920 + 1920
// = 3840, needs a window of its own. It starts shown but muted, as the first display has the
// sound.
TEST_F(DisplayControlTest, NewDisplayAtANewPositionGetsANewWindow) {
    launch();
    useScreens({kLeft, kRight, {3840, 0, 1920, 1080}});
    ASSERT_EQ(app->windows().size(), 3u);
    EXPECT_EQ(window(2).screenId(), "second_screen_2");
    EXPECT_EQ(settings().screenShowDict()["Display 2"], "1");
    EXPECT_TRUE(muted(2));
}

// The strip needs both an older system and the desktop picture setting: y goes from 0 to 2 and the
// height from 1080 to 1078, so the far edge stays at 1080. Either condition missing gives the full
// frame.
TEST_F(DisplayControlTest, WindowsLeaveATwoPointStripBelowTheNewestSystem) {
    struct Case {
        int major;
        bool desktopPicture;
        platform::Rect expected;
    };
    for (Case c :
         {Case{15, true, {0, 2, 1920, 1078}}, Case{15, false, kLeft}, Case{26, true, kLeft}}) {
        SCOPED_TRACE(c.major);
        sim.setSystemVersion(c.major);
        settings().setChangeDesktopWallpaper(c.desktopPicture);
        launch();
        EXPECT_EQ(window(0).window().frame(), c.expected);
        app.reset();
    }
}

TEST_F(DisplayControlTest, UserPauseToggleAndAShownDisplayStayingPaused) {
    launch();
    toggleDisplay(1);
    int posted = 0;
    // The callback writes to a local by reference, so it must be removed before the test returns;
    // the sim platform outlives that local.
    sim.defaultCenter().addObserver(this, kUpdateAutoSettingNotification,
                                    [&](const platform::Notification&) { ++posted; });
    app->subMenu()->itemWithTitle("Pause Video")->performAction();
    EXPECT_EQ(app->pauseItem()->state(), platform::kControlStateOn);
    EXPECT_TRUE(settings().isVideoPause());
    EXPECT_FALSE(playing(0));
    // One post for the whole toggle, not one for each window.
    EXPECT_EQ(posted, 1);

    // Showing a display restores its alpha but does not override the user's pause. Its player
    // starts with the others when the pause ends.
    toggleDisplay(1);  // shown again while paused
    EXPECT_EQ(alpha(1), 1.0);
    EXPECT_FALSE(playing(1));

    sim.defaultCenter().post(kKovraNotificationPauseResume);  // the pause hot key
    EXPECT_FALSE(settings().isVideoPause());
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(playing(1));
    sim.defaultCenter().removeObserver(this);
}

TEST_F(DisplayControlTest, StoredPauseAppliesAtLaunchAndChecksTheMenuItem) {
    // Both values are set before launch(), so the menu checks must come from the stored settings
    // rather than from a click.
    settings().setIsVideoPause(true);
    settings().setHideDesktopIcons(true);
    launch();
    EXPECT_EQ(app->pauseItem()->state(), platform::kControlStateOn);
    EXPECT_EQ(app->hideDesktopIcons()->state(), platform::kControlStateOn);
    EXPECT_FALSE(playing(0));
    EXPECT_FALSE(playing(1));
}

TEST_F(DisplayControlTest, HideDesktopIconsRaisesEveryWindowAboveTheIcons) {
    launch();
    useScreens({kLeft});  // the window of the absent display follows too
    app->subMenu()->itemWithTitle("Hide Desktop Icons")->performAction();
    EXPECT_TRUE(settings().hideDesktopIcons());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(window(i).window().level(),
                  platform::windowLevelForKey(platform::WindowLevelKey::BackstopMenu));
    }
    // The hot key flips the same setting back. The window checked is the one whose display is
    // absent, which must return to the desktop level as well.
    sim.defaultCenter().post(kKovraNotificationHideDesktopIcon);
    EXPECT_FALSE(settings().hideDesktopIcons());
    EXPECT_EQ(window(1).window().level(),
              platform::windowLevelForKey(platform::WindowLevelKey::Desktop));
}

}  // namespace
}  // namespace parvonel::testing
