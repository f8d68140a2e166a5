/*
 * Drives a MainVideoView on the simulated platform and checks which video it loads, when it loops
 * or moves on, how its overlay fades and what is left of it after exit. A test usually prepares
 * preferences and playlist, makes the view, moves time with sim.advance and then reads the
 * simulated player, its item and the overlay. Preference setters called while a view lives reach
 * it without a call on the view. The order of setup, creation and advance matters, because a pass
 * and the change interval both run from the moment the view is made.
 */
#include "core/wallpaper/MainVideoView.h"

#include <cmath>
#include <limits>

#include "WallpaperFixture.h"
#include "core/common/Notifications.h"

namespace {

using parvonel::MainVideoView;
using platform::sim::SimPlayer;
using platform::sim::SimPlayerItem;

// The helpers compare bare file names: playing() reads the item loaded in the player, storedFor()
// the path kept in the preferences for a display. Tests of a video change check both, since a view
// could load a new video and fail to store it, or the reverse.
class MainVideoViewTest : public wallpapertest::WallpaperFixture {
  protected:
    std::unique_ptr<MainVideoView> makeView(const std::string& screenId = "main_screen") {
        return std::make_unique<MainVideoView>(platform::Rect{0, 0, 1920, 1080}, screenId);
    }
    // Dereferences the view's player and downcasts without a check, so it must not be used after
    // willExitApp(), which drops the player. Tests that look at the item after exit fetch it
    // beforehand.
    static SimPlayer& playerOf(MainVideoView& v) { return static_cast<SimPlayer&>(*v.player()); }
    static SimPlayerItem& itemOf(MainVideoView& v) { return *playerOf(v).simItem(); }
    static std::string playing(MainVideoView& v) {
        return platform::lastPathComponent(itemOf(v).path());
    }
    static std::string storedFor(const std::string& screenId) {
        return platform::lastPathComponent(prefs().getVideoPathWithScreenId(screenId));
    }
    int reloadRequests() const { return reloads_; }
    // Has to run before the action under test, as earlier notifications are not counted. The
    // observer is registered under the fixture's address and its lambda writes to reloads_, so the
    // destructor removes it before that member goes away.
    void countReloads() {
        sim.defaultCenter().addObserver(this, parvonel::kNotificationReloadDesktopWallpaper,
                                        [this](const platform::Notification&) { ++reloads_; });
    }
    ~MainVideoViewTest() override { sim.defaultCenter().removeObserver(this); }

  private:
    int reloads_ = 0;
};

TEST_F(MainVideoViewTest, SetUpPlaysTheDisplaysVideoBelowAClearBlackOverlay) {
    setDisplayVideo("second_screen_1", "b.mp4");
    prefs().setPlaybackSpeed(1.5);
    // Colour channels run from 0 to 255 and the last value is in hundredths, so 255, 0, 51, 50
    // must reach the layer as 1, 0, 0.2, 0.5 (51 / 255 = 0.2).
    prefs().setColorModel(parvonel::PreferencesColor::initWithR(255, 0, 51, 50));
    auto view = makeView("second_screen_1");

    EXPECT_EQ(playing(*view), "b.mp4");
    EXPECT_FLOAT_EQ(playerOf(*view).rate(), 1.5f);
    EXPECT_EQ(playerOf(*view).actionAtItemEnd(), platform::ActionAtItemEnd::None);
    ASSERT_EQ(view->view()->playerLayer(), view->playerLayer());
    EXPECT_EQ(view->playerLayer()->player(), view->player());
    EXPECT_EQ(view->playerLayer()->frame(), (platform::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(view->playerLayer()->videoGravity(), platform::VideoGravity::ResizeAspectFill);
    EXPECT_EQ(view->view()->layerBackgroundColor(), (platform::Color{1, 0, 0.2, 0.5}));

    const auto subviews = view->view()->subviews();
    ASSERT_EQ(subviews.size(), 1u);
    EXPECT_EQ(subviews[0], view->shadowView());
    // The overlay is black from the start and hidden by its alpha alone, so a fade has just the
    // alpha to change.
    EXPECT_EQ(view->shadowView()->alphaValue(), 0.0);
    EXPECT_EQ(view->shadowView()->layerBackgroundColor(), platform::Color::black());
    EXPECT_EQ(view->shadowView()->frame(), (platform::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(view->timePoint(), wholeNow());

    // A display without an entry plays the current video.
    EXPECT_EQ(playing(*makeView("second_screen_2")),
              platform::lastPathComponent(prefs().ensurePlayVideoPath()));
}

TEST_F(MainVideoViewTest, EndOfAPassLoopsOrMovesOnByModeAndInterval) {
    // Mode 0 repeats, 1 follows the playlist and 2 the shuffled list. One pass lasts 10 s, so an
    // interval of 3 has passed at the first end and one of 60 has not.
    struct Case {
        const char* what;
        std::int64_t mode;
        std::int64_t interval;
        std::vector<std::string> playlist;
        const char* current;
        const char* expected;  // nullptr: loops
    };
    const std::vector<std::string> abc = {"a.mp4", "b.mp4", "c.mp4"};
    const Case cases[] = {
        {"repeat mode loops after the interval", 0, 3, abc, "a.mp4", nullptr},
        {"in order", 1, 3, abc, "a.mp4", "b.mp4"},
        {"shuffled", 2, 3, abc, "a.mp4", "c.mp4"},
        {"in order, last wraps to first", 1, 3, abc, "c.mp4", "a.mp4"},
        {"in order, not in the list starts the list", 1, 3, abc, "x.mp4", "a.mp4"},
        {"in order before the interval", 1, 60, abc, "a.mp4", nullptr},
        {"shuffled before the interval", 2, 60, abc, "a.mp4", nullptr},
        {"in order, empty playlist", 1, 3, {}, "a.mp4", nullptr},
        {"shuffled, empty playlist", 2, 3, {}, "a.mp4", nullptr},
    };
    // Added on its own because no playlist below holds it: the case starting from x.mp4 needs a
    // video that can play but has no position in the list.
    addVideo("x.mp4");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool emptyList = c.playlist.empty();
        // The shuffled list a, c, b differs from the playlist a, b, c right after a.mp4, so the
        // successor tells which list was used: b in order, c shuffled.
        usePlaylist(c.playlist,
                    emptyList ? c.playlist : std::vector<std::string>{"a.mp4", "c.mp4", "b.mp4"},
                    c.mode, c.interval);
        setDisplayVideo("main_screen", c.current);
        auto view = makeView();
        const auto start = view->timePoint();
        // The address tells a loop from a reload, as a loop keeps the item and a change brings
        // another. The pointer is dereferenced only in the looping branch, where the item is still
        // the player's own.
        auto* firstItem = &itemOf(*view);

        sim.advance(SimPlayerItem::kDefaultDuration);  // plays to its end

        // Compares with the 10 s pass. Once the interval has passed, the time point restarts even
        // if the video merely loops, as in repeat mode or with an empty playlist; otherwise it
        // must stay at its starting value.
        const bool intervalPassed = c.interval < 10;
        EXPECT_EQ(view->timePoint(), intervalPassed ? wholeNow() : start);
        if (c.expected == nullptr) {
            EXPECT_EQ(&itemOf(*view), firstItem);
            EXPECT_EQ(firstItem->seekToZeroCount, 1);
            EXPECT_EQ(playing(*view), c.current);
            EXPECT_EQ(storedFor("main_screen"), c.current);
        } else {
            EXPECT_NE(&itemOf(*view), firstItem);
            EXPECT_EQ(playing(*view), c.expected);
            EXPECT_EQ(storedFor("main_screen"), c.expected);
            EXPECT_EQ(itemOf(*view).currentTime(), 0.0);
        }
        EXPECT_FLOAT_EQ(playerOf(*view).rate(), 1.0f);
    }
}

// The interval of 15 is longer than a pass of 10 s, so it can only run out across several passes.
// If each loop restarted it, the time elapsed at an end would never exceed 10 and the interval
// would never pass. Here it is kept at 10 s and restarted at 20 s.
TEST_F(MainVideoViewTest, RepeatModeLoopsForEverAndTheIntervalRestartsOnlyOnceItPassed) {
    usePlaylist({"a.mp4", "b.mp4"}, {"a.mp4", "b.mp4"}, 0, 15);
    setDisplayVideo("main_screen", "a.mp4");
    auto view = makeView();
    const auto start = view->timePoint();
    sim.advance(10.0);  // first end: 10 s, not past 15
    EXPECT_EQ(view->timePoint(), start);
    sim.advance(10.0);  // second end: 20 s
    EXPECT_EQ(view->timePoint(), wholeNow());
    EXPECT_EQ(itemOf(*view).seekToZeroCount, 2);
    EXPECT_EQ(playing(*view), "a.mp4");
}

TEST_F(MainVideoViewTest, NextAndPreviousFollowTheListOfThePlayMode) {
    struct Case {
        std::int64_t mode;
        const char* current;
        const char* next;
        const char* previous;
    };
    const Case cases[] = {
        {1, "a.mp4", "b.mp4", "c.mp4"}, {1, "b.mp4", "c.mp4", "a.mp4"},
        {1, "c.mp4", "a.mp4", "b.mp4"}, {1, "x.mp4", "a.mp4", "c.mp4"},
        {0, "b.mp4", "c.mp4", "a.mp4"},  // repeat mode uses the playlist too
        {2, "a.mp4", "c.mp4", "b.mp4"},  // shuffled: a, c, b
        {2, "b.mp4", "a.mp4", "c.mp4"},
    };
    addVideo("x.mp4");
    for (const auto& c : cases) {
        // Both directions need a fresh view and a reset display entry, because playNextVideo
        // stores the video it moves to and the second step would otherwise start from there.
        for (bool next : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.current
                                            << (next ? " next" : " previous"));
            usePlaylist({"a.mp4", "b.mp4", "c.mp4"}, {"a.mp4", "c.mp4", "b.mp4"}, c.mode, 60);
            setDisplayVideo("main_screen", c.current);
            auto view = makeView();
            // Moves the clock off the creation time, so that the time point can equal wholeNow()
            // only if the step restarted it. The interval of 60 has not passed, which shows that a
            // requested step does not wait for it.
            sim.advance(5.0);
            view->playNextVideo(next);
            const char* expected = next ? c.next : c.previous;
            EXPECT_EQ(playing(*view), expected);
            EXPECT_EQ(storedFor("main_screen"), expected);
            EXPECT_EQ(view->timePoint(), wholeNow());
        }
    }
}

// With nothing to move to, either direction seeks the loaded item back to zero, hence two seeks
// for two calls. The replace count stays at 1, so no new item was loaded.
TEST_F(MainVideoViewTest, NextAndPreviousWithAnEmptyPlaylistRestartTheVideo) {
    usePlaylist({}, {}, 1, 3);
    auto view = makeView();
    sim.advance(4.0);
    view->playNextVideo(true);
    EXPECT_EQ(itemOf(*view).currentTime(), 0.0);
    view->playNextVideo(false);
    EXPECT_EQ(itemOf(*view).seekToZeroCount, 2);
    EXPECT_EQ(playerOf(*view).replaceCount, 1);  // only the item it was made with
}

// The level is divided by 100 and kept within 0 and 1: 35 gives 0.35, 150 gives 1 and -5 gives 0.
TEST_F(MainVideoViewTest, VolumeIsTheLevelInHundredthsWithoutTouchingMute) {
    const std::pair<std::int64_t, float> cases[] = {
        {35, 0.35f}, {0, 0.0f}, {100, 1.0f}, {150, 1.0f}, {-5, 0.0f}};
    auto view = makeView();
    for (auto [level, volume] : cases) {
        SCOPED_TRACE(level);
        view->refreshVideoVolume(level);
        EXPECT_FLOAT_EQ(playerOf(*view).volume(), volume);
        EXPECT_FALSE(playerOf(*view).isMuted());
    }
    view->refreshVideoMuted(true);
    EXPECT_TRUE(playerOf(*view).isMuted());
    // The zero comes from the last level in the table, -5, and not from muting, which leaves the
    // volume as it was.
    EXPECT_FLOAT_EQ(playerOf(*view).volume(), 0.0f);
}

// Speeds that are zero, negative, infinite or not a number fall back to 1, while a finite one that
// is too large is cut to 100. NaN follows 2.0 in the table, so its expected 1 shows a real reset
// and not a value left over.
TEST_F(MainVideoViewTest, PlaybackSpeedIsUsedWithinWhatAPlayerAccepts) {
    const std::pair<double, float> cases[] = {
        {0.5, 0.5f},    {2.0, 2.0f}, {std::numeric_limits<double>::quiet_NaN(), 1.0f},
        {-1.0, 1.0f},   {0.0, 1.0f}, {std::numeric_limits<double>::infinity(), 1.0f},
        {1e10, 100.0f},
    };
    auto view = makeView();
    for (auto [speed, rate] : cases) {
        SCOPED_TRACE(speed);
        prefs().setPlaybackSpeed(speed);
        EXPECT_FLOAT_EQ(playerOf(*view).rate(), rate);
    }
}

TEST_F(MainVideoViewTest, NewVideoWhilePausedStaysPausedAndWhilePlayingKeepsItsSpeed) {
    countReloads();
    prefs().setPlaybackSpeed(1.5);
    auto view = makeView();

    view->refreshVideoPath("b.mp4");
    EXPECT_EQ(playing(*view), "b.mp4");
    EXPECT_FLOAT_EQ(playerOf(*view).rate(), 1.5f);
    // Counting began before the view was made, so the total of 1 also shows that creating a view
    // asks for no reload; the path change alone does.
    EXPECT_EQ(reloadRequests(), 1);

    view->refreshVideoPause(true);
    view->refreshVideoPath(videoPath("c.mp4"));
    EXPECT_EQ(playing(*view), "c.mp4");
    EXPECT_TRUE(playerOf(*view).isPaused());
    // Three times the length of a pass goes by, so a player that had quietly started with the new
    // item would have moved from 0.
    sim.advance(30.0);
    EXPECT_EQ(itemOf(*view).currentTime(), 0.0);

    view->refreshVideoPause(false);  // plays and re-applies the speed
    EXPECT_FLOAT_EQ(playerOf(*view).rate(), 1.5f);
}

// A path with no file behind it falls back to the current video from the preferences, and the
// interval restarts all the same, here at 7 s.
TEST_F(MainVideoViewTest, NewVideoWithoutItsFileLoadsTheCurrentVideoAndRestartsTheInterval) {
    countReloads();
    prefs().setChangeDesktopWallpaper(false);
    auto view = makeView();
    sim.advance(7.0);
    view->refreshVideoPath("Tavrelle/Videos/missing.mp4");
    EXPECT_EQ(itemOf(*view).path(), prefs().ensurePlayVideoPath());
    EXPECT_EQ(view->timePoint(), wholeNow());
    EXPECT_EQ(reloadRequests(), 0);  // desktop-picture option off
}

TEST_F(MainVideoViewTest, SpeedChangeWhilePausedWaitsForPlay) {
    auto view = makeView();
    view->willHideOrShow(true);
    // The new speed must be remembered without being applied, since giving the player a non-zero
    // rate would set it playing while the view is hidden. It takes effect when the view is shown
    // again.
    prefs().setPlaybackSpeed(2.0);
    EXPECT_TRUE(playerOf(*view).isPaused());
    view->willHideOrShow(false);
    EXPECT_FLOAT_EQ(playerOf(*view).rate(), 2.0f);
    view->refreshWindowShowScreensaver(false);  // does nothing
    EXPECT_FLOAT_EQ(playerOf(*view).rate(), 2.0f);
    view->refreshVideoPause(true);
    view->refreshWindowShowScreensaver(true);  // resumes
    EXPECT_FLOAT_EQ(playerOf(*view).rate(), 2.0f);
}

// Two views for different displays are alive together, and no method is called on either. One
// preference change has to reach both.
TEST_F(MainVideoViewTest, ChangeTagsReachEveryView) {
    auto first = makeView();
    auto second = makeView("second_screen_1");
    prefs().setAspectRatio(true);
    prefs().setColorModel(parvonel::PreferencesColor::initWithR(0, 255, 0, 100));
    for (auto* view : {first.get(), second.get()}) {
        EXPECT_EQ(view->playerLayer()->videoGravity(), platform::VideoGravity::ResizeAspect);
        EXPECT_EQ(view->view()->layerBackgroundColor(), (platform::Color{0, 1, 0, 1}));
    }
    prefs().setAspectRatio(false);
    EXPECT_EQ(second->playerLayer()->videoGravity(), platform::VideoGravity::ResizeAspectFill);
}

// The interval restarts at 8 s, so at the end at 10 s just 2 s of 4 have passed and a.mp4 loops.
// Counted from creation, 10 s would have exceeded 4 and moved on already. At 20 s, 12 s have
// passed and b.mp4 follows.
TEST_F(MainVideoViewTest, ChangingTheIntervalRestartsItSoTheNextEndLoops) {
    usePlaylist({"a.mp4", "b.mp4"}, {"a.mp4", "b.mp4"}, 1, 3);
    setDisplayVideo("main_screen", "a.mp4");
    auto view = makeView();
    sim.advance(8.0);
    prefs().setAutoChangeCount(4);  // "refresh_autochangetime_refreshed"
    EXPECT_EQ(view->timePoint(), wholeNow());
    sim.advance(2.0);  // end of the pass, 2 s into a 4 s interval
    EXPECT_EQ(playing(*view), "a.mp4");
    EXPECT_EQ(itemOf(*view).seekToZeroCount, 1);
    sim.advance(10.0);  // the next end, past the interval
    EXPECT_EQ(playing(*view), "b.mp4");
}

class MainVideoViewFadeTest : public MainVideoViewTest {
  protected:
    double overlay(MainVideoView& v) { return v.shadowView()->alphaValue(); }
};

// The fade lasts the time left minus 0.1 s, here 1.8 - 0.1 = 1.7, so the picture is already black
// when the video jumps back to its start. The 0.2 s hold spans that jump, 0.1 s on each side, and
// the clearing takes as long as the darkening. Alpha changes evenly, so it is 0.5 after 0.85 s.
TEST_F(MainVideoViewFadeTest, FadesToBlackBeforeTheEndHoldsAndClears) {
    prefs().setVideoFadeInOut(true);
    auto view = makeView();  // checks now, then every 0.5 s
    itemOf(*view).setCurrentTime(7.7);
    sim.advance(0.5);  // check at 8.2 s: 1.8 s left, fade over 1.7 s
    EXPECT_EQ(overlay(*view), 0.0);
    sim.advance(0.85);
    EXPECT_NEAR(overlay(*view), 0.5, 1e-6);
    sim.advance(0.85);  // black 0.1 s before the end
    EXPECT_NEAR(overlay(*view), 1.0, 1e-9);
    sim.advance(0.1);  // the end: the video loops
    EXPECT_EQ(itemOf(*view).seekToZeroCount, 1);
    EXPECT_NEAR(overlay(*view), 1.0, 1e-9);
    sim.advance(0.1);  // held 0.2 s, then clears over 1.7 s
    EXPECT_NEAR(overlay(*view), 1.0, 1e-9);
    sim.advance(0.85);
    EXPECT_NEAR(overlay(*view), 0.5, 1e-6);
    sim.advance(0.85);
    EXPECT_NEAR(overlay(*view), 0.0, 1e-6);
}

TEST_F(MainVideoViewFadeTest, ChecksResumeOneSecondAfterTheEnd) {
    prefs().setVideoFadeInOut(true);
    auto view = makeView();
    itemOf(*view).setCurrentTime(8.3);
    sim.advance(0.5);  // 1.2 s left: black at 1.6 s, end at 1.7 s, clear by 2.9 s
    sim.advance(2.1);  // 2.6 s: clearing
    itemOf(*view).setCurrentTime(9.0);
    // Clearing began at 1.8 s and lasts 1.1 s, so at 2.6 s the alpha is about 1 - 0.8 / 1.1 =
    // 0.27. Left alone it would reach 0 at 2.9 s, before the last look at 2.95 s, so a higher
    // value there proves that a new fade began.
    const double clearing = overlay(*view);
    EXPECT_GT(clearing, 0.0);
    // The check 1.0 s after the end (2.7 s), off the earlier 0.5 s grid, sees
    // 0.9 s left and darkens again instead of letting the overlay clear.
    sim.advance(0.35);
    EXPECT_GT(overlay(*view), clearing);
}

// With 0.05 s left, subtracting the 0.1 s margin would give -0.05 s. The length is taken as zero
// instead: the overlay turns black in one step, is held, and clears in one step.
TEST_F(MainVideoViewFadeTest, LessThanATenthLeftGoesBlackAtOnceNeverANegativeDuration) {
    auto view = makeView();
    itemOf(*view).setCurrentTime(9.95);
    prefs().setVideoFadeInOut(true);  // the tag runs the check at once
    EXPECT_EQ(overlay(*view), 1.0);
    sim.advance(0.1);
    EXPECT_EQ(overlay(*view), 1.0);
    sim.advance(0.1);
    EXPECT_EQ(overlay(*view), 0.0);
}

// While the duration is unknown there is no time left to work out, so a check starts no fade but
// still schedules the next one. Once 6.5 is known, the check at 5.5 s finds 1.0 s left and starts
// darkening.
TEST_F(MainVideoViewFadeTest, UnknownTimesKeepCheckingAndSwitchingOffStopsTheChecks) {
    sim.simMedia().setDefaultDuration(std::nullopt);
    prefs().setVideoFadeInOut(true);
    auto view = makeView();
    sim.advance(5.0);
    EXPECT_EQ(overlay(*view), 0.0);
    itemOf(*view).setDuration(6.5);  // known now: 1.0 s left at the next check
    sim.advance(0.7);
    EXPECT_GT(overlay(*view), 0.0);

    auto quiet = makeView("second_screen_1");
    prefs().setVideoFadeInOut(false);
    itemOf(*quiet).setCurrentTime(9.0);
    sim.advance(0.6);
    EXPECT_EQ(overlay(*quiet), 0.0);
}

TEST_F(MainVideoViewFadeTest, ChecksStopOnceThePlayerIsGone) {
    prefs().setVideoFadeInOut(true);
    auto view = makeView();  // checks every 0.5 s
    sim.advance(1.0);
    view->willExitApp();
    sim.advance(10.0);  // the settings' save is done by now too
    EXPECT_EQ(sim.simRunLoop().pendingCount(), 0u);
    // A direct call after exit must not schedule a check either, or the 0.5 s chain would start
    // again with no player to look at.
    view->autoCycleCheck();
    EXPECT_EQ(sim.simRunLoop().pendingCount(), 0u);
}

class MainVideoViewStillTest : public MainVideoViewTest {};

TEST_F(MainVideoViewStillTest, StillFrameIsTheCurrentPictureSizedToTheView) {
    auto view = makeView();
    view->refreshViewsFrame({50, 50, 400, 300});
    EXPECT_EQ(view->view()->frame(), (platform::Rect{0, 0, 400, 300}));
    EXPECT_EQ(view->playerLayer()->frame(), (platform::Rect{0, 0, 400, 300}));
    sim.advance(3.25);

    auto image = view->screenshotForWindow();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (platform::Size{400, 300}));
    EXPECT_EQ(image->pixelsWide(), 400);
    ASSERT_EQ(sim.simStillFrames().requests.size(), 1u);
    EXPECT_EQ(sim.simStillFrames().requests[0].path, itemOf(*view).path());
    EXPECT_DOUBLE_EQ(sim.simStillFrames().requests[0].time, 3.25);
    EXPECT_FALSE(sim.simStillFrames().requests[0].options.appliesPreferredTrackTransform);

    std::shared_ptr<platform::Image> later;
    bool called = false;
    view->screenshotForWindow([&](std::shared_ptr<platform::Image> i) {
        called = true;
        later = std::move(i);
    });
    // The callback form answers later, through the run loop, and not inside the call. The lambda
    // writes to locals by reference, so runPending() has to come while they are in scope.
    EXPECT_FALSE(called);
    sim.runPending();
    ASSERT_TRUE(called);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->rgba(), image->rgba());
}

// Each obstacle is removed before the next is set up, so that a null image has a single possible
// cause.
TEST_F(MainVideoViewStillTest, NoFrameNoSizeOrNoPlayerGivesNoImage) {
    auto view = makeView();
    view->refreshViewsFrame({0, 0, 40, 30});
    sim.simStillFrames().failingPaths.insert(itemOf(*view).path());
    EXPECT_EQ(view->screenshotForWindow(), nullptr);
    sim.simStillFrames().failingPaths.clear();

    itemOf(*view).setPresentationSize({0, 0});
    EXPECT_EQ(view->screenshotForWindow(), nullptr);
    itemOf(*view).setPresentationSize({1920, 1080});

    view->refreshViewsFrame({0, 0, 0, 30});
    EXPECT_EQ(view->screenshotForWindow(), nullptr);

    view->refreshViewsFrame({0, 0, 40, 30});
    view->willExitApp();
    EXPECT_EQ(view->screenshotForWindow(), nullptr);
    // The callback form has to answer with null instead of staying silent, so a caller waiting for
    // the picture is not left hanging.
    bool called = false;
    view->screenshotForWindow([&](std::shared_ptr<platform::Image> i) {
        called = true;
        EXPECT_EQ(i, nullptr);
    });
    sim.runPending();
    EXPECT_TRUE(called);
}

TEST_F(MainVideoViewTest, ExitDropsThePlayerAndEveryObservation) {
    prefs().setVideoFadeInOut(true);
    auto view = makeView();
    // Held weakly, as a shared pointer here would itself keep the player alive and hide whether
    // the view and its layer let go. The item is held strongly instead: its address is needed to
    // post the end notification, and its seek count is read at the end.
    std::weak_ptr<platform::Player> player = view->player();
    const auto heldItem = playerOf(*view).currentItem();
    auto* item = playerOf(*view).simItem();
    view->willExitApp();
    // Nothing holds the player any more, its layer neither.
    EXPECT_TRUE(player.expired());
    EXPECT_EQ(view->playerLayer(), nullptr);
    EXPECT_EQ(view->view()->playerLayer(), nullptr);
    EXPECT_EQ(sim.defaultCenter().observerCount(view.get()), 0u);
    // Nothing the view observed reacts any more, and nothing of it waits.
    sim.defaultCenter().post(platform::kPlayerItemDidPlayToEndTimeNotification, heldItem.get());
    prefs().setAspectRatio(true);
    prefs().setVideoFadeInOut(false);
    prefs().setVideoFadeInOut(true);
    // Calls that arrive after exit must do nothing instead of reaching for the missing player.
    view->refreshVideoPath("b.mp4");
    view->playNextVideo(true);
    view->refreshVideoVolume(10);
    sim.advance(20.0);
    EXPECT_EQ(item->seekToZeroCount, 0);
    EXPECT_EQ(sim.simRunLoop().pendingCount(), 0u);
}

}  // namespace
