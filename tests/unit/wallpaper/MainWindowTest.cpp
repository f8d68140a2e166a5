/*
 * Checks the MainWindow around a video view: its level, alpha, frame and stacking, and what it
 * passes on to that view. Tests make a window on the simulated window server, call the same
 * refresh methods for icons, screensaver and breaks, and read the window, player and bar. Break
 * calls work over time, so those tests advance the clock to just before and exactly at the darkest
 * point, 3 s after the call. The bar comes from a shared factory, whose maker the fixture replaces
 * to count the bars made.
 */
#include "core/wallpaper/MainWindow.h"

#include <algorithm>

#include "WallpaperFixture.h"

namespace {

using parvonel::MainWindow;
using parvonel::ToolsView;
using parvonel::ToolsViewFactory;
using platform::WindowLevelKey;
using platform::sim::SimPlayer;
using platform::sim::SimView;
using platform::sim::SimWindow;

// The collection behaviours expected of a window that is shown and of one sent back with
// orderBack().
constexpr unsigned kShown = 81;
constexpr unsigned kHidden = 80;

// The smallest possible ToolsView: it hands back the view it was given, so tests can follow where
// the window puts that view and how it sizes it.
class FakeBar : public ToolsView {
  public:
    explicit FakeBar(std::shared_ptr<platform::View> v) : view_(std::move(v)) {}
    std::shared_ptr<platform::View> view() const override { return view_; }

  private:
    std::shared_ptr<platform::View> view_;
};

class MainWindowTest : public wallpapertest::WallpaperFixture {
  protected:
    // The factory is shared, not owned by a window, so the maker has to be in place before a break
    // raises one. GoogleTest builds a new fixture for each test, so barsMade starts at 0 each
    // time.
    MainWindowTest() {
        platform::shared<ToolsViewFactory>().setMaker([this] {
            ++barsMade;
            return std::make_shared<FakeBar>(sim.windowServer().makeView({0, 0, 10, 10}));
        });
    }
    std::unique_ptr<MainWindow> makeWindow(const std::string& screenId = "main_screen",
                                           platform::Rect frame = {0, 0, 1920, 1080}) {
        return std::make_unique<MainWindow>(frame, platform::kStyleMaskClosable,
                                            platform::BackingStore::Buffered, true, screenId);
    }
    static SimWindow& simWindow(MainWindow& w) { return static_cast<SimWindow&>(w.window()); }
    // Needs a window whose video view still has its player, so it cannot be called after
    // willExitApp().
    static SimPlayer& playerOf(MainWindow& w) {
        return static_cast<SimPlayer&>(*w.mainVideoView().player());
    }
    static platform::WindowLevel level(WindowLevelKey key) {
        return platform::windowLevelForKey(key);
    }
    int barsMade = 0;
};

// The display lies at x = 1920. The window keeps that position, while the video view inside it
// starts at 0, 0. The icon preference is read at creation and picks the level.
TEST_F(MainWindowTest, CreationMakesAClearShadowlessDesktopWindowAroundItsVideoView) {
    for (bool hideIcons : {false, true}) {
        SCOPED_TRACE(hideIcons);
        prefs().setHideDesktopIcons(hideIcons);
        auto window = makeWindow("second_screen_1", {1920, 0, 1280, 720});
        auto& w = simWindow(*window);
        EXPECT_EQ(w.level(),
                  level(hideIcons ? WindowLevelKey::BackstopMenu : WindowLevelKey::Desktop));
        EXPECT_EQ(w.collectionBehavior(), kShown);
        EXPECT_FALSE(w.isOpaque());
        EXPECT_FALSE(w.hasShadow());
        EXPECT_EQ(w.backgroundColor(), platform::Color::clear());
        EXPECT_EQ(w.styleMask(), platform::kStyleMaskClosable);
        EXPECT_EQ(w.frame(), (platform::Rect{1920, 0, 1280, 720}));
        EXPECT_EQ(w.contentView(), window->mainVideoView().view());
        EXPECT_EQ(window->mainVideoView().view()->frame(), (platform::Rect{0, 0, 1280, 720}));
        EXPECT_EQ(window->mainVideoView().screenId(), "second_screen_1");
        EXPECT_FALSE(window->isFloating());
        EXPECT_EQ(window->toolsView(), nullptr);
    }
}

// Each call restacks the window, but behaviour, alpha and playback change only when the alpha
// shows a real switch. The test sets the opposite state by hand before a repeated call, so any
// rewrite would be noticed.
TEST_F(MainWindowTest, OrderFrontAndBackChangeStateOnlyWhenTheAlphaCalls) {
    auto window = makeWindow();
    auto& w = simWindow(*window);
    auto& player = playerOf(*window);

    window->orderFront();  // already at alpha 1: only brought forward
    EXPECT_EQ(w.orders.size(), 1u);
    EXPECT_EQ(w.alphaValue(), 1.0);
    EXPECT_FALSE(player.isPaused());

    window->orderBack();
    EXPECT_EQ(w.alphaValue(), 0.0);
    EXPECT_EQ(w.collectionBehavior(), kHidden);
    EXPECT_TRUE(player.isPaused());

    player.play();  // a video playing behind is left alone by a second orderBack
    w.setCollectionBehavior(kShown);
    window->orderBack();
    EXPECT_EQ(w.collectionBehavior(), kShown);
    EXPECT_FALSE(player.isPaused());
    player.pause();

    window->orderFront();
    EXPECT_EQ(w.alphaValue(), 1.0);
    EXPECT_EQ(w.collectionBehavior(), kShown);
    EXPECT_FALSE(player.isPaused());

    w.setCollectionBehavior(kHidden);
    player.pause();
    window->orderFront();
    EXPECT_EQ(w.collectionBehavior(), kHidden);
    EXPECT_TRUE(player.isPaused());
    // All five calls appear, including the repeated ones that changed no other state.
    EXPECT_EQ(w.orders, (std::vector<SimWindow::Order>{
                            SimWindow::Order::Front, SimWindow::Order::Back, SimWindow::Order::Back,
                            SimWindow::Order::Front, SimWindow::Order::Front}));
}

TEST_F(MainWindowTest, FrameChangesOnlyForADifferentRectangle) {
    auto window = makeWindow();
    auto& w = simWindow(*window);
    auto& view = static_cast<SimView&>(*window->mainVideoView().view());
    // Creation may already have set the view's frame, so the count is compared with this starting
    // value. The frames alone could not tell a skipped call from one that set the same rectangle.
    const int viewSets = view.setFrameCount;

    window->refreshViewsFrame({0, 0, 1920, 1080});
    EXPECT_EQ(w.setFrameCount, 0);
    EXPECT_EQ(view.setFrameCount, viewSets);

    window->refreshViewsFrame({1920, 0, 2560, 1440});
    EXPECT_EQ(w.frame(), (platform::Rect{1920, 0, 2560, 1440}));
    EXPECT_EQ(view.frame(), (platform::Rect{0, 0, 2560, 1440}));
    EXPECT_EQ(window->mainVideoView().playerLayer()->frame(), (platform::Rect{0, 0, 2560, 1440}));
    EXPECT_EQ(window->mainVideoView().shadowView()->frame(), (platform::Rect{0, 0, 2560, 1440}));
}

// With desktop pictures on and major version 15, y grows by 2 and the height shrinks by 2, so the
// far edge stays put: 100 + 1024 and 102 + 1022 are both 1124. With version 26, or the option off,
// the frame is returned unchanged.
TEST_F(MainWindowTest, WallpaperFrameLeavesATopStripBelowTheNewestSystemWithDesktopPictures) {
    struct Case {
        int major;
        bool desktopPicture;
        platform::Rect frame;
    };
    const Case cases[] = {
        {15, true, {0, 2, 1920, 1078}},
        {15, false, {0, 0, 1920, 1080}},
        {26, true, {0, 0, 1920, 1080}},
        {26, false, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << " " << c.desktopPicture);
        sim.setSystemVersion(c.major);
        prefs().setChangeDesktopWallpaper(c.desktopPicture);
        EXPECT_EQ(MainWindow::wallpaperFrameForScreen({0, 0, 1920, 1080}), c.frame);
    }
    sim.setSystemVersion(15);
    prefs().setChangeDesktopWallpaper(true);
    EXPECT_EQ(MainWindow::wallpaperFrameForScreen({1920, 100, 1280, 1024}),
              (platform::Rect{1920, 102, 1280, 1022}));
}

TEST_F(MainWindowTest, LevelsAndFloating) {
    auto window = makeWindow();
    auto& w = simWindow(*window);
    // Stays on for the whole test, so the later returns to the desktop level cannot come from this
    // preference: leaving the screensaver ignores it, and refreshWindowHideDeskTopIcons() goes by
    // its argument.
    prefs().setHideDesktopIcons(true);

    window->refreshWindowHideDeskTopIcons(true);
    EXPECT_EQ(w.level(), level(WindowLevelKey::BackstopMenu));
    EXPECT_FALSE(window->isFloating());

    // Paused first, so that the running player below shows that the screensaver resumed it.
    window->refreshVideoPause(true);
    window->refreshWindowShowScreensaver(true);
    EXPECT_EQ(w.level(), level(WindowLevelKey::PopUpMenu));
    EXPECT_TRUE(window->isFloating());
    EXPECT_FALSE(playerOf(*window).isPaused());  // the screensaver resumes the video

    window->refreshWindowShowScreensaver(false);  // desktop level even with icons hidden
    EXPECT_EQ(w.level(), level(WindowLevelKey::Desktop));
    EXPECT_FALSE(window->isFloating());

    window->refreshWindowHideDeskTopIcons(false);
    EXPECT_EQ(w.level(), level(WindowLevelKey::Desktop));
}

TEST_F(MainWindowTest, BreakStartDarkensRaisesAtTheDarkestPointAndBrightens) {
    auto main = makeWindow();
    auto second = makeWindow("second_screen_1", {1920, 0, 1280, 720});
    main->refreshVideoPause(true);
    for (auto* window : {main.get(), second.get()})
        window->refreshWindowShowBreakRemind(true);

    EXPECT_FALSE(playerOf(*main).isPaused());  // resumes whatever its pause state
    sim.advance(1.5);
    EXPECT_NEAR(simWindow(*main).alphaValue(), 0.5, 1e-6);
    // At 2.99 s the window is almost black but still at its old level. Raising it earlier would
    // let the jump above other windows be seen.
    sim.advance(1.49);
    EXPECT_FALSE(main->isFloating());
    EXPECT_EQ(barsMade, 0);
    sim.advance(0.01);  // 3.0 s: darkest, level and bar change here
    for (auto* window : {main.get(), second.get()}) {
        EXPECT_NEAR(simWindow(*window).alphaValue(), 0.0, 1e-9);
        EXPECT_TRUE(window->isFloating());
    }
    // Both windows were raised but one bar was made, for the window of main_screen.
    EXPECT_EQ(barsMade, 1);
    ASSERT_NE(main->toolsView(), nullptr);
    EXPECT_EQ(second->toolsView(), nullptr);

    const auto bar = main->toolsView()->view();
    const auto subviews = main->mainVideoView().view()->subviews();
    ASSERT_FALSE(subviews.empty());
    EXPECT_EQ(subviews.back(), bar);  // above the video and the overlay
    // The bar is given 400 by 40 whatever size it was made with, centred across: (1920 - 400) / 2
    // = 760. Its y is the height less 140, so 1080 gives 940, and after the resize 1440 gives 1300
    // and the width 2560 gives x = 1080.
    EXPECT_EQ(bar->frame(), (platform::Rect{760, 940, 400, 40}));

    sim.advance(1.5);
    EXPECT_NEAR(simWindow(*main).alphaValue(), 0.5, 1e-6);
    sim.advance(1.5);  // 6.0 s
    EXPECT_NEAR(simWindow(*main).alphaValue(), 1.0, 1e-6);
    EXPECT_NEAR(simWindow(*second).alphaValue(), 1.0, 1e-6);

    // The bar keeps its place when the display changes size.
    main->refreshViewsFrame({0, 0, 2560, 1440});
    EXPECT_EQ(bar->frame(), (platform::Rect{1080, 1300, 400, 40}));
}

// A window sent back before the break is brought to full alpha for it and must end at alpha 0 and
// paused again, while the other returns to 1. The icon preference changes during the break, so
// both must come down to the new icon level and not to the one they were created with.
TEST_F(MainWindowTest, BreakEndReturnsToTheIconLevelAndAHiddenDisplayToHidden) {
    auto shown = makeWindow();
    auto hidden = makeWindow("second_screen_1");
    hidden->orderBack();
    for (auto* window : {shown.get(), hidden.get()})
        window->refreshWindowShowBreakRemind(true);
    sim.advance(6.0);
    EXPECT_EQ(simWindow(*hidden).alphaValue(), 1.0);  // takes part in the break
    EXPECT_FALSE(playerOf(*hidden).isPaused());

    prefs().setHideDesktopIcons(true);
    for (auto* window : {shown.get(), hidden.get()})
        window->refreshWindowShowBreakRemind(false);
    sim.advance(2.99);
    EXPECT_TRUE(shown->isFloating());
    sim.advance(0.01);
    EXPECT_EQ(simWindow(*shown).level(), level(WindowLevelKey::BackstopMenu));
    EXPECT_EQ(simWindow(*hidden).level(), level(WindowLevelKey::BackstopMenu));
    sim.advance(3.0);
    EXPECT_NEAR(simWindow(*shown).alphaValue(), 1.0, 1e-6);
    EXPECT_EQ(simWindow(*hidden).alphaValue(), 0.0);
    EXPECT_TRUE(playerOf(*hidden).isPaused());
    EXPECT_EQ(barsMade, 1);
}

// Both calls keep their own darkest point, at 3 s and at 4 s. The first still raises the window,
// and the second brings it down a second later, so the window ends at the level the later call
// asked for.
TEST_F(MainWindowTest, OfTwoBreakCallsWithinTheFadeTheLaterDecidesTheLevel) {
    auto window = makeWindow();
    window->refreshWindowShowBreakRemind(true);
    sim.advance(1.0);
    window->refreshWindowShowBreakRemind(false);
    sim.advance(2.0);  // the first call's darkest point
    EXPECT_TRUE(window->isFloating());
    sim.advance(1.0);  // the second's
    EXPECT_FALSE(window->isFloating());
    EXPECT_EQ(simWindow(*window).level(), level(WindowLevelKey::Desktop));
}

// The bar is optional: a factory without a maker leaves toolsView() null, and the level change
// must go ahead regardless.
TEST_F(MainWindowTest, WithoutABarMakerTheBreakStillRaisesTheWindow) {
    platform::shared<ToolsViewFactory>().setMaker(nullptr);
    auto window = makeWindow();
    window->refreshWindowShowBreakRemind(true);
    sim.advance(3.0);
    EXPECT_TRUE(window->isFloating());
    EXPECT_EQ(window->toolsView(), nullptr);
}

TEST_F(MainWindowTest, HandsVideoOperationsToItsViewAndLogsItsEnd) {
    usePlaylist({"a.mp4", "b.mp4"}, {"a.mp4", "b.mp4"}, 1, 60);
    setDisplayVideo("main_screen", "a.mp4");
    auto window = makeWindow();
    // The reference stays good across playNextVideo() and refreshVideoPath(), which change the
    // item and keep the player. After willExitApp() the player is gone, so from there on the test
    // uses a weak pointer.
    auto& player = playerOf(*window);
    window->refreshVideoVolume(35);
    window->refreshVideoMuted(true);
    EXPECT_FLOAT_EQ(player.volume(), 0.35f);
    EXPECT_TRUE(player.isMuted());
    window->playNextVideo(true);
    EXPECT_EQ(platform::lastPathComponent(player.currentItem()->path()), "b.mp4");
    window->refreshVideoPath("a.mp4");
    EXPECT_EQ(platform::lastPathComponent(player.currentItem()->path()), "a.mp4");
    window->refreshViewsFrame({0, 0, 64, 36});
    auto still = window->screenshotForWindow();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->size(), (platform::Size{64, 36}));

    std::weak_ptr<platform::Player> held = window->mainVideoView().player();
    window->willExitApp();
    // Released for good: the player layer does not keep it either.
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(window->mainVideoView().player(), nullptr);
    // The log line is written when the window is destroyed, not on willExitApp(), so the window
    // has to go before the lines are searched.
    window.reset();
    const auto& lines = sim.logLines().lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Main window main_screen dealloced."),
              lines.end());
}

}  // namespace
