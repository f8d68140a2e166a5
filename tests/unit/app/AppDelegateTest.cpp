/*
 * Launches the delegate on the sim platform, feeds it clock steps, notifications, settings changes
 * and menu actions, then reads the outcome from windows, players, menus and the recording
 * counters. Delays are checked by advancing simulated time to just before and just after the due
 * moment. Within a test the settings are one shared object that outlives a delegate, so a value
 * set in one loop round or before a relaunch still holds afterwards. Loops that launch repeatedly
 * therefore set the value under test in each round and drop the delegate at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "platform/SystemEvents.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

using platform::ActivationPolicy;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AppDelegateTest : public AppDelegateFixture {};

// The age of the last request is compared in whole seconds: 43,200.9 s after launch still counts
// as 43,200, which is not more than twelve hours, while 43,201 is. The refetching case has to come
// last because it moves the stored time on, and the later cases would then be measured from there.
TEST_F(AppDelegateTest, RemoteSettingsAreAskedForAgainOnlyAfterMoreThanTwelveHours) {
    const double launchTime = 1'800'000'000;
    sim.setWallClock(launchTime);
    launch();
    ASSERT_EQ(app->lastUpdateWebSetting(), static_cast<std::int64_t>(launchTime));
    EXPECT_EQ(app->catalogStarts, 1);
    EXPECT_EQ(app->webSettingRequests, 1);

    struct Case {
        double sinceLaunch;
        bool refetches;
    };
    // Each case lets the next 1.5 s tick run at exactly that wall time.
    for (Case c : {Case{43'200, false}, Case{43'200.9, false}, Case{43'201, true}}) {
        SCOPED_TRACE(c.sinceLaunch);
        // advance() carries the wall clock along, so 43,200 starts from 43,198.5 and ends on the
        // wanted value. The second and third cases set the wall clock slightly back, from 43,200
        // to 43,199.4 for instance.
        sim.setWallClock(launchTime + c.sinceLaunch - 1.5);
        sim.advance(1.5);
        auto expected = static_cast<std::int64_t>(
            c.refetches ? std::floor(launchTime + c.sinceLaunch) : launchTime);
        EXPECT_EQ(app->lastUpdateWebSetting(), expected);
        // The counter runs through the whole loop: one request at launch, and a second one in the
        // last case.
        EXPECT_EQ(app->webSettingRequests, c.refetches ? 2 : 1);
    }
}

// The checks fall at 1.9 s, 2.1 s and 4.1 s after launch. At 2.1 s the hint is up but the gallery,
// due two seconds after it, has not been asked for. The recording delegate counts the request
// without opening a gallery, since opensGallery stays false.
TEST_F(AppDelegateTest, FirstRunHintAtTwoSecondsThenGalleryTwoSecondsLater) {
    launch();
    sim.advance(1.9);
    EXPECT_TRUE(sim.simViews().shownPopovers().empty());
    sim.advance(0.2);
    auto shown = sim.simViews().shownPopovers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->behavior(), platform::PopoverBehavior::Semitransient);
    EXPECT_EQ(shown[0]->shownAnchor, &statusItem());
    EXPECT_EQ(shown[0]->shownRect, statusItem().frame);
    EXPECT_EQ(shown[0]->shownEdge, platform::RectEdge::MaxY);
    EXPECT_EQ(app->galleryOpenings, 0);
    sim.advance(2.0);
    EXPECT_EQ(app->galleryOpenings, 1);
}

TEST_F(AppDelegateTest, TurningTheHintOffOpensTheMenuAndLaterLaunchesShowNeither) {
    launch();
    sim.advance(2.1);
    auto* view = sim.simViews().lastView("StatusItemViewController");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->unknownControls.empty());
    view->click("noLongerRemindButton");
    EXPECT_FALSE(QorinCommon::shouldShowViewType(QorinCommon::kStatusHintView));
    EXPECT_TRUE(sim.simViews().shownPopovers().empty());
    EXPECT_EQ(statusItem().menuOpenCount, 1);

    // The next launch of the program.
    app.reset();
    // The new delegate starts with its counters at zero, while the stored choice not to be
    // reminded is still in force. Ten seconds is well past the 4 s by which both hint and gallery
    // would have come.
    launch();
    sim.advance(10);
    EXPECT_TRUE(sim.simViews().shownPopovers().empty());
    EXPECT_EQ(app->galleryOpenings, 0);
}

TEST_F(AppDelegateTest, HintClosedAnyOtherWayStaysDue) {
    launch();
    sim.advance(2.1);
    statusItem().performClick();  // working the status item closes it
    EXPECT_TRUE(sim.simViews().shownPopovers().empty());
    // Lets queued work run before the stored flag and the log are read.
    sim.runPending();
    EXPECT_TRUE(QorinCommon::shouldShowViewType(QorinCommon::kStatusHintView));
    EXPECT_NE(std::find(sim.logLines().lines.begin(), sim.logLines().lines.end(),
                        "StatusItemViewController dismissed"),
              sim.logLines().lines.end());
}

TEST_F(AppDelegateTest, ReopenOpensTheMenuWithoutDockIconAndTheGalleryWithIt) {
    for (bool showAppIcon : {false, true}) {
        SCOPED_TRACE(showAppIcon);
        settings().setShowAppIcon(showAppIcon);
        launch();
        // Taken after launch, so that the check below sees just the menu opening caused by
        // reopen().
        int clicks = statusItem().menuOpenCount;
        sim.simApplication().reopen();
        EXPECT_EQ(app->galleryOpenings, showAppIcon ? 1 : 0);
        EXPECT_EQ(statusItem().menuOpenCount, clicks + (showAppIcon ? 0 : 1));
        // launch() builds the new delegate before the assignment destroys the old one. Without
        // this reset two delegates would exist for a moment, and the old one would still be there
        // when the next round changes the setting.
        app.reset();
    }
}

TEST_F(AppDelegateTest, DockIconPolicyFollowsTheSetting) {
    launch();
    EXPECT_EQ(sim.application().activationPolicy(), ActivationPolicy::Accessory);
    EXPECT_EQ(sim.simApplication().activations, 1);
    settings().setShowAppIcon(true);
    EXPECT_EQ(sim.application().activationPolicy(), ActivationPolicy::Regular);
    settings().setShowAppIcon(false);
    EXPECT_EQ(sim.application().activationPolicy(), ActivationPolicy::Accessory);
    EXPECT_EQ(app->applicationDockMenu(), app->subMenu());
}

// Stands in for a window controller: the address of its own member serves as the window's
// identity. That address is unique and stable as long as the object lives and is not copied, which
// holding it by shared_ptr ensures here.
struct FakeWindowController {
    const void* window() const { return &windowIdentity; }
    int windowIdentity = 0;
};
// The close count lives in a shared int, so a test can still read it after the gallery itself has
// been destroyed.
struct FakeGallery : FakeWindowController {
    void clickClosed() { ++*closedPreviews; }
    std::shared_ptr<int> closedPreviews = std::make_shared<int>(0);
};

// Both controllers are moved into their slots, which leaves the slots as sole owners. An expired
// weak pointer therefore proves that the slot let go of its controller.
TEST_F(AppDelegateTest, CloseRouterReleasesOnlyTheControllerOfTheClosingWindow) {
    launch();
    auto gallery = std::make_shared<FakeGallery>();
    auto preferences = std::make_shared<FakeWindowController>();
    auto closedPreviews = gallery->closedPreviews;
    std::weak_ptr<FakeGallery> weakGallery = gallery;
    std::weak_ptr<FakeWindowController> weakPreferences = preferences;
    app->holdController(AppDelegate::WindowSlot::Popular, std::move(gallery));
    app->holdController(AppDelegate::WindowSlot::Preference, std::move(preferences));

    // A wallpaper window or a sheet closing releases nothing.
    sim.defaultCenter().post(platform::kWindowWillCloseNotification, &window(0).window());
    // The address of a local int is a sender that matches no held controller's window.
    int sheet = 0;
    sim.defaultCenter().post(platform::kWindowWillCloseNotification, &sheet);
    EXPECT_FALSE(weakGallery.expired());
    EXPECT_FALSE(weakPreferences.expired());

    // The temporary from lock() keeps the gallery alive until post() has returned, so the sender
    // pointer stays valid during the call. It is gone by the next statement, where expired()
    // depends on the slot alone.
    sim.defaultCenter().post(platform::kWindowWillCloseNotification, weakGallery.lock()->window());
    EXPECT_TRUE(weakGallery.expired());
    EXPECT_EQ(*closedPreviews, 1);
    EXPECT_FALSE(weakPreferences.expired());

    sim.defaultCenter().post(platform::kWindowWillCloseNotification,
                             weakPreferences.lock()->window());
    EXPECT_TRUE(weakPreferences.expired());
    EXPECT_TRUE(app->windowControllerSlot(AppDelegate::WindowSlot::Preference).empty());
}

// With two displays, 1 picks the first and 2 the second. The values 0 and -1, and 3, which is
// beyond the displays present, reach both.
TEST_F(AppDelegateTest, NewVideoGoesToTheTargetDisplayOrToEveryDisplay) {
    struct Case {
        std::int64_t displaysType;
        bool first;
        bool second;
    };
    launch();
    for (Case c : {Case{0, true, true}, Case{3, true, true}, Case{-1, true, true},
                   Case{1, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(c.displaysType);
        // Emptied each round, or the entries of the case before would be counted again.
        settings().screenVideoPathDict().clear();
        settings().setDisplaysType(c.displaysType);
        sim.defaultCenter().post(kPreferencesRefershNotification, &settings(),
                                 "refresh_videoPath_refreshed");
        EXPECT_EQ(settings().screenVideoPathDict().count("main_screen"), c.first ? 1u : 0u);
        EXPECT_EQ(settings().screenVideoPathDict().count("second_screen_1"), c.second ? 1u : 0u);
    }
}

TEST_F(AppDelegateTest, UnknownTagChangesNothing) {
    launch();
    settings().screenVideoPathDict().clear();
    int windowsBefore = static_cast<int>(app->windows().size());
    // Sender and notification name are the same as for a new video, so the tag alone decides that
    // nothing happens.
    sim.defaultCenter().post(kPreferencesRefershNotification, &settings(), "work_friendly");
    EXPECT_TRUE(settings().screenVideoPathDict().empty());
    EXPECT_EQ(static_cast<int>(app->windows().size()), windowsBefore);
}

TEST_F(AppDelegateTest, TurningOffTheLastPauseRuleResumesUnlessTheUserPaused) {
    for (bool userPause : {false, true}) {
        SCOPED_TRACE(userPause);
        launch();
        settings().setIsVideoPause(userPause);
        settings().setAutoModeControl(true);
        // Pauses the players directly, so the resume below must come from switching the rule off.
        app->updateVideoPlayStatus(true);  // as a rule would
        settings().setAutoModeControl(false);
        EXPECT_EQ(playing(0), !userPause);
        EXPECT_EQ(playing(1), !userPause);
        app.reset();
    }
}

// Unlocking does not simply unmute everything: the second window was silent before the lock and
// must stay so. The assertions at the top of each round also confirm that the previous round
// restored that state.
TEST_F(AppDelegateTest, LockMutesEveryWindowAndUnlockRestoresTheStoredSound) {
    struct Event {
        bool distributed;
        const char* lock;
        const char* unlock;
    };
    launch();
    for (Event e : {Event{true, platform::kScreenIsLockedNotification,
                          platform::kScreenIsUnlockedNotification},
                    Event{true, platform::kScreensaverDidStartNotification,
                          platform::kScreensaverDidStopNotification},
                    Event{false, platform::kWorkspaceWillPowerOffNotification,
                          platform::kScreenIsUnlockedNotification}}) {
        SCOPED_TRACE(e.lock);
        ASSERT_FALSE(muted(0));
        ASSERT_TRUE(muted(1));
        // Power-off arrives through the workspace center and the other two through the distributed
        // one; each unlocking event below uses the distributed center.
        auto& lockCenter = e.distributed ? sim.distributedCenter() : sim.workspaceCenter();
        lockCenter.post(e.lock);
        EXPECT_TRUE(muted(0));
        EXPECT_TRUE(muted(1));
        sim.distributedCenter().post(e.unlock);
        EXPECT_FALSE(muted(0));
        EXPECT_TRUE(muted(1));
    }
}

// Sound and playback return separately: the mute ends with the wake notification, while the player
// is still stopped at 0.9 s and runs at 1.1 s. A pause chosen by the user survives the wake.
TEST_F(AppDelegateTest, WakeRestartsPlaybackAfterOneSecondUnlessTheUserPaused) {
    for (bool userPause : {false, true}) {
        SCOPED_TRACE(userPause);
        settings().setIsVideoPause(userPause);
        launch();
        sim.distributedCenter().post(platform::kScreenIsLockedNotification);
        sim.workspaceCenter().post(platform::kWorkspaceDidWakeNotification);
        EXPECT_FALSE(muted(0));  // the sound returns at once
        EXPECT_FALSE(playing(0));
        sim.advance(0.9);
        EXPECT_FALSE(playing(0));
        sim.advance(0.2);
        EXPECT_EQ(playing(0), !userPause);
        app.reset();
    }
}

TEST_F(AppDelegateTest, SpaceChangeRestartsPlayersOnlyFromTheNewestSystem) {
    struct Case {
        int major;
        bool restarts;
    };
    for (Case c : {Case{15, false}, Case{26, true}}) {
        SCOPED_TRACE(c.major);
        // Set before launch(), so the delegate sees this version from its start.
        sim.setSystemVersion(c.major);
        launch();
        app->updateVideoPlayStatus(true);
        sim.workspaceCenter().post(platform::kWorkspaceActiveSpaceDidChangeNotification);
        EXPECT_EQ(playing(0), c.restarts);
        app.reset();
    }
}

TEST_F(AppDelegateTest, SpaceChangeLeavesPlaybackToActivePauseRules) {
    launch();
    settings().setPauseVideoWhenNoCharged(true);
    app->updateVideoPlayStatus(true);
    sim.workspaceCenter().post(platform::kWorkspaceActiveSpaceDidChangeNotification);
    EXPECT_FALSE(playing(0));
}

TEST_F(AppDelegateTest, QuitTearsDownWritesThePendingSaveAndStops) {
    launch();
    // Changing the volume leaves a save waiting, which quitting has to write out rather than drop.
    settings().setVolumeLevel(40);  // its save is still waiting
    ASSERT_TRUE(settings().hasPendingSave());
    // Weak pointers, because strong ones would themselves keep the players alive and defeat the
    // check below.
    std::vector<std::weak_ptr<platform::Player>> players;
    for (const auto& w : app->windows())
        players.push_back(w->mainVideoView().player());
    app->subMenu()->itemWithTitle("Quit Parvonel")->performAction();

    EXPECT_TRUE(sim.simApplication().stopped);
    EXPECT_TRUE(std::filesystem::exists(PreferencesModel::preferencesPath()));
    EXPECT_FALSE(settings().hasPendingSave());
    // The fixture still owns the delegate here, so its observers must have been removed by the
    // quit path and not by its destructor.
    EXPECT_EQ(sim.defaultCenter().observerCount(app.get()), 0u);
    EXPECT_EQ(sim.workspaceCenter().observerCount(app.get()), 0u);
    EXPECT_EQ(sim.distributedCenter().observerCount(app.get()), 0u);
    // Every player has ended: nothing (its layer neither) holds one any more.
    ASSERT_EQ(players.size(), 2u);
    for (const auto& player : players)
        EXPECT_TRUE(player.expired());
    EXPECT_EQ(sim.logLines().lines.back(), "App will terminate...");
}

}  // namespace
}  // namespace parvonel::testing
