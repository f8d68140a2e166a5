/*
 * Checks the rules that pause and resume the wallpaper videos by themselves: other programs'
 * windows, full screen, battery power and idle time. Each test sets the rules in the settings and
 * feeds the simulated window list, power source and idle clock. Most then call
 * checkAutoPauseVideoAction and look at both displays, while one leaves the work to the main
 * loop's ticks. Call counters on the simulated sources show that the check stops asking once a
 * rule has answered.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

using platform::Rect;
using platform::WindowInfo;

constexpr double kMains = platform::kTimeRemainingUnlimited;
constexpr double kEstimating = platform::kTimeRemainingUnknown;

// The tables fill this by position as well as by name, so changing the order of the fields would
// silently change what the rows mean.
struct Rules {
    bool userPause = false;
    bool windows = false;
    bool fullScreen = false;
    bool battery = false;
    bool idle = false;
    std::int64_t idleMinutes = 10;
};

class PauseRulesTest : public AppDelegateFixture {
  protected:
    void SetUp() override {
        launch();
        // Windows are told apart by owner name. With an empty name ours() would not stand for this
        // program, so the test stops here.
        own = sim.mainBundle().infoValue("CFBundleName").value_or("");
        ASSERT_FALSE(own.empty());
    }

    void apply(const Rules& r) {
        settings().setIsVideoPause(r.userPause);
        settings().setAutoModeControl(r.windows);
        settings().setPauseVideoWhenFullScreen(r.fullScreen);
        settings().setPauseVideoWhenNoCharged(r.battery);
        settings().setPauseVideoWhenIdleTime(r.idle);
        settings().setIdlePauseTime(r.idleMinutes);
    }
    void onScreen(std::vector<WindowInfo> windows) {
        sim.simWindowList().windows = std::move(windows);
    }
    WindowInfo other(Rect bounds, int layer = 0) { return {"Safari", layer, bounds}; }
    WindowInfo ours(Rect bounds = {200, 200, 800, 600}) { return {own, 0, bounds}; }
    void setPlaying(bool play) {
        // Goes through all windows, so both displays start a check in the same state.
        for (std::size_t i = 0; i < app->windows().size(); ++i)
            window(i).refreshVideoPause(!play);
    }
    void resetCounters() {
        sim.simWindowList().copies = 0;
        sim.simPowerSource().queries = 0;
        sim.simIdleTime().queries = 0;
    }

    std::string own;
};

TEST_F(PauseRulesTest, WindowTestTellsOtherProgramsAndFullScreenApart) {
    const Rect full{0, 0, 1920, 1080};
    // Only windows on layer 0 count, so a menu on layer 101 neither adds a window nor spoils full
    // screen. Full screen needs a window at x 0 with the size 1920 by 1080, whatever its y, and no
    // second owner on layer 0, our own gallery included. A smaller window of the same owner does
    // no harm.
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows;
        bool anyWindow;
        bool fullScreen;
    };
    const std::vector<Case> cases = {
        {"nothing on screen", {}, false, false},
        {"only our own gallery", {ours()}, false, false},
        {"another program's window", {other({100, 100, 800, 600})}, true, false},
        {"another program alone in full screen", {other(full)}, true, true},
        {"full screen at x 0 with any y", {other({0, 57, 1920, 1080})}, true, true},
        {"x origin not 0", {other({1, 0, 1920, 1080})}, true, false},
        {"full screen on the second display", {other({1920, 0, 1920, 1080})}, true, false},
        {"full screen with our gallery on screen", {other(full), ours()}, true, false},
        {"full screen with a second owner",
         {other(full), {"Mail", 0, {10, 10, 50, 50}}},
         true,
         false},
        {"full screen with a window of its own",
         {other(full), other({5, 5, 300, 200})},
         true,
         true},
        {"full screen with a menu above it",
         {other({0, 0, 300, 400}, 101), other(full)},
         true,
         true},
        {"only windows off layer 0", {other(full, 20), other({0, 0, 100, 100}, -1)}, false, false},
    };
    for (const auto& c : cases) {
        onScreen(c.windows);
        // With false the question is whether another program has a window at all, with true
        // whether one program fills the screen alone.
        EXPECT_EQ(app->isDesktopHaveWindows(false), c.anyWindow) << c.what;
        EXPECT_EQ(app->isDesktopHaveWindows(true), c.fullScreen) << c.what;
    }
}

TEST_F(PauseRulesTest, FirstRuleThatAnswersDecides) {
    const Rect full{0, 0, 1920, 1080};
    // The user's own pause comes first and makes the check leave everything as it is, as does
    // having no rule on. Otherwise the first rule that says pause decides, and if none of the
    // enabled rules does, the videos play.
    struct Case {
        const char* what;
        Rules rules;
        std::vector<WindowInfo> windows;
        // Any value other than kMains counts as battery, including kEstimating, so the battery
        // rule pauses while the remaining time is still unknown.
        double power;
        // The idle limit must be exceeded, not just reached: 10 minutes are 600 s, so 600 still
        // plays and 600.001 pauses.
        double idleSeconds;
        std::optional<bool> playing;  // nothing: unchanged from either state
    };
    const std::vector<Case> cases = {
        {"user's pause wins", {true, true, true, true, true}, {other(full)}, 60, 3600, {}},
        {"every rule off", {}, {other(full)}, 60, 3600, {}},
        {"window rule, a window", {.windows = true}, {other({0, 0, 10, 10})}, kMains, 0, false},
        {"window rule, none", {.windows = true}, {ours()}, kMains, 0, true},
        {"full-screen rule, alone", {.fullScreen = true}, {other(full)}, kMains, 0, false},
        {"full-screen rule, our gallery too",
         {.fullScreen = true},
         {other(full), ours()},
         kMains,
         0,
         true},
        {"full-screen rule, small window",
         {.fullScreen = true},
         {other({0, 0, 10, 10})},
         kMains,
         0,
         true},
        {"battery rule on mains", {.battery = true}, {}, kMains, 0, true},
        {"battery rule on battery", {.battery = true}, {}, 5400, 0, false},
        {"battery rule while estimating", {.battery = true}, {}, kEstimating, 0, false},
        {"idle exactly the limit", {.idle = true, .idleMinutes = 10}, {}, kMains, 600, true},
        {"idle a moment more", {.idle = true, .idleMinutes = 10}, {}, kMains, 600.001, false},
        {"idle limit of one minute", {.idle = true, .idleMinutes = 1}, {}, kMains, 61, false},
        {"window rule off, battery decides",
         {.windows = false, .battery = true},
         {other({0, 0, 10, 10})},
         100,
         0,
         false},
        {"no rule answers yes", {false, true, true, true, true}, {ours()}, kMains, 5, true},
    };
    for (const auto& c : cases) {
        // Both starting states are needed to tell a decision from no action: a video that was
        // already paused would look right even if the check had done nothing.
        for (const bool startPlaying : {true, false}) {
            apply(c.rules);
            onScreen(c.windows);
            sim.simPowerSource().estimate = c.power;
            sim.simIdleTime().setSecondsSinceLastInput(c.idleSeconds);
            // Set last, so that changing the settings or the readings cannot disturb the starting
            // state.
            setPlaying(startPlaying);
            app->checkAutoPauseVideoAction();
            // A row without an expected value must end as it began.
            const bool expected = c.playing.value_or(startPlaying);
            EXPECT_EQ(playing(0), expected)
                << c.what << (startPlaying ? " (playing)" : " (paused)");
            EXPECT_EQ(playing(1), expected)
                << c.what << (startPlaying ? " (playing)" : " (paused)");
        }
    }
}

TEST_F(PauseRulesTest, QueriesOnlyWhatTheDecisionNeeds) {
    // Fixes the order windows, full screen, battery, idle. Each window rule copies the list
    // itself, so two copies are made when both are on and neither finds a window; if the first one
    // answers, the second copy is saved too.
    struct Case {
        const char* what;
        Rules rules;
        std::vector<WindowInfo> windows;
        int copies;
        int powerQueries;
        int idleQueries;
    };
    const std::vector<Case> cases = {
        {"user's pause: nothing asked", {true, true, true, true, true}, {}, 0, 0, 0},
        {"no rule: nothing asked", {}, {}, 0, 0, 0},
        {"window rule answers: battery and idle unasked",
         {false, true, true, true, true},
         {other({0, 0, 10, 10})},
         1,
         0,
         0},
        {"both window rules, no window: two copies", {false, true, true, true, true}, {}, 2, 1, 1},
        {"no window rule: no copy",
         {.battery = true, .idle = true},
         {other({0, 0, 10, 10})},
         0,
         1,
         1},
    };
    for (const auto& c : cases) {
        apply(c.rules);
        onScreen(c.windows);
        // On mains the battery rule does not pause, so the check goes on to the idle rule.
        sim.simPowerSource().estimate = kMains;
        // Reset right before the check, so that queries made earlier are not counted.
        resetCounters();
        app->checkAutoPauseVideoAction();
        EXPECT_EQ(sim.simWindowList().copies, c.copies) << c.what;
        EXPECT_EQ(sim.simPowerSource().queries, c.powerQueries) << c.what;
        EXPECT_EQ(sim.simIdleTime().queries, c.idleQueries) << c.what;
    }
}

TEST_F(PauseRulesTest, FloatingWallpaperPlaysAndNoRuleApplies) {
    // Both rules would pause here, with another window on screen and the machine on battery, so a
    // playing video can only come from the floating case.
    apply({.windows = true, .battery = true});
    onScreen({other({0, 0, 1920, 1080})});
    sim.simPowerSource().estimate = 100;
    setPlaying(false);
    // The raised level is what makes window 1 count as floating.
    window(1).window().setLevel(platform::windowLevelForKey(platform::WindowLevelKey::PopUpMenu));
    resetCounters();
    app->checkAutoPauseVideoAction();
    EXPECT_TRUE(playing(1));   // the first floating window is told to play
    EXPECT_FALSE(playing(0));  // nothing else is touched
    // The check returns before asking any source.
    EXPECT_EQ(sim.simWindowList().copies, 0);
    EXPECT_EQ(sim.simPowerSource().queries, 0);
}

TEST_F(PauseRulesTest, MainLoopPausesAndResumesAtItsTicks) {
    apply({.idle = true, .idleMinutes = 1});
    // Starts the idle count at zero, so the times below are measured from here.
    sim.simIdleTime().reportInput();
    sim.advance(60.0);
    // After exactly 60 s the one-minute limit is reached but not passed.
    EXPECT_TRUE(playing(0));
    sim.advance(1.5);  // idle past the limit at this tick
    EXPECT_FALSE(playing(0));
    EXPECT_FALSE(playing(1));
    sim.simIdleTime().reportInput();
    sim.advance(1.5);
    // New input is enough to resume; no direct call of the check is made in this test, so the loop
    // has to notice it.
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(playing(1));
}

TEST_F(PauseRulesTest, HiddenDisplaysAreLeftAlone) {
    settings().screenShowDict()["Display 1"] = "0";
    // The new display setting takes effect through the reload, so it has to come before the check.
    app->reloadWindow();
    ASSERT_FALSE(playing(1));
    apply({.battery = true});
    // On mains the battery rule answers with play, which is the answer that could wake a hidden
    // display.
    sim.simPowerSource().estimate = kMains;
    app->checkAutoPauseVideoAction();
    EXPECT_TRUE(playing(0));
    EXPECT_FALSE(playing(1));  // a hidden display is not resumed by a rule
}

}  // namespace
}  // namespace parvonel::testing
