/*
 * Wraps the platform window that carries one display's wallpaper and passes playback requests on
 * to the MainVideoView it owns. The window's state lies in its level, alpha value and collection
 * behaviour: hiding makes it transparent and pauses the video, while a break or screensaver lifts
 * it to the pop-up menu level. sentBehind_ remembers that the window was hidden, so that the end
 * of a break can hide it again. A break runs in two stages, a fade out and then
 * fadeInAfterBreakTransition(), which changes the level.
 */
#include "core/wallpaper/MainWindow.h"

#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/QuenAnimator.h"
#include "platform/Format.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {

constexpr unsigned kShownBehavior = platform::kCollectionBehaviorCanJoinAllSpaces |
                                    platform::kCollectionBehaviorStationary |
                                    platform::kCollectionBehaviorIgnoresCycle;  // 81
constexpr unsigned kHiddenBehavior =
    platform::kCollectionBehaviorStationary | platform::kCollectionBehaviorIgnoresCycle;  // 80
// Used for each direction, so a whole transition takes about 6 s.
constexpr double kBreakFadeDuration = 3.0;
constexpr double kTopStrip = 2.0;

platform::WindowLevel levelFor(platform::WindowLevelKey key) {
    return platform::windowLevelForKey(key);
}

}  // namespace

// configureView() creates mainVideoView_, which the other methods use without a null test, so it
// has to stay in the constructor.
MainWindow::MainWindow(const platform::Rect& contentRect, unsigned styleMask,
                       platform::BackingStore backing, bool defer, std::string screenId)
    : window_(
          platform::current().windowServer().makeWindow(contentRect, styleMask, backing, defer)),
      screenId_(std::move(screenId)),
      self_(std::make_shared<MainWindow*>(this)) {
    window_->setOpaque(false);
    configureView();
    refreshWindowHideDeskTopIcons(PreferencesModel::sharedInstance().hideDesktopIcons());
}

MainWindow::~MainWindow() {
    platform::log(platform::format("Main window %@ dealloced.", screenId_));
}

// Leaves a strip free at the top on systems before 16 when the desktop wallpaper is changed as
// well. A frame with y 0 and height 1080 becomes y 2 and height 1078, so the bottom edge stays
// put.
platform::Rect MainWindow::wallpaperFrameForScreen(const platform::Rect& screenFrame) {
    platform::Rect frame = screenFrame;
    if (!platform::current().systemVersion().atLeast(16, 0) &&
        PreferencesModel::sharedInstance().changeDesktopWallpaper()) {
        // Coordinates are y down: the top edge moves down by the strip.
        frame.y += kTopStrip;
        frame.height -= kTopStrip;
    }
    return frame;
}

void MainWindow::configureView() {
    window_->setCollectionBehavior(kShownBehavior);
    window_->setBackgroundColor(platform::Color::clear());
    window_->setHasShadow(false);
    mainVideoView_ = std::make_unique<MainVideoView>(window_->frame(), screenId_);
    window_->setContentView(mainVideoView_->view());
}

void MainWindow::orderFront() {
    window_->orderFront();
    sentBehind_ = false;
    // Only a window that is not fully opaque is resumed, so a visible wallpaper the user paused
    // stays paused.
    if (window_->alphaValue() < 1.0) {
        window_->setAlphaValue(1.0);
        window_->setCollectionBehavior(kShownBehavior);
        mainVideoView_->willHideOrShow(false);
    }
}

void MainWindow::orderBack() {
    window_->orderBack();
    // Set outside the test below, so hiding counts even when a break's fade has already brought
    // the alpha to 0.
    sentBehind_ = true;
    if (window_->alphaValue() > 0) {
        window_->setAlphaValue(0);
        window_->setCollectionBehavior(kHiddenBehavior);
        mainVideoView_->willHideOrShow(true);
    }
}

// True during a break as well as during the screensaver, since both use this level.
bool MainWindow::isFloating() const {
    return window_->level() == levelFor(platform::WindowLevelKey::PopUpMenu);
}

void MainWindow::willExitApp() {
    mainVideoView_->willExitApp();
}

// The backstop menu level lies above the desktop icons, so the video covers them; the desktop
// level lies below them.
void MainWindow::refreshWindowHideDeskTopIcons(bool hide) {
    window_->setLevel(levelFor(hide ? platform::WindowLevelKey::BackstopMenu
                                    : platform::WindowLevelKey::Desktop));
}

void MainWindow::refreshWindowShowBreakRemind(bool show) {
    mainVideoView_->refreshWindowShowScreensaver(show);
    // The fade lasts seconds and the window may be gone by its end, so the second stage goes
    // through a weak pointer.
    std::weak_ptr<MainWindow*> weak = self_;
    QuenAnimator::animateWithDuration(
        kBreakFadeDuration, [this] { platform::animator(*window_).setAlphaValue(0); },
        [weak, show] {
            if (auto self = weak.lock())
                (*self)->fadeInAfterBreakTransition(show);
        });
}

void MainWindow::fadeInAfterBreakTransition(bool show) {
    QuenAnimator::animateWithDuration(kBreakFadeDuration, [this, show] {
        // A display the user hid takes part in the break but is hidden again
        // once it ends.
        const bool backToHidden = !show && sentBehind_;
        platform::animator(*window_).setAlphaValue(backToHidden ? 0.0 : 1.0);
        if (show) {
            if (screenId_ == "main_screen")
                showToolsView();
            // The level changes while the window is still transparent from the first stage, which
            // hides the jump.
            window_->setLevel(levelFor(platform::WindowLevelKey::PopUpMenu));
        } else {
            refreshWindowHideDeskTopIcons(PreferencesModel::sharedInstance().hideDesktopIcons());
            if (backToHidden)
                mainVideoView_->willHideOrShow(true);
        }
    });
}

void MainWindow::refreshWindowShowScreensaver(bool show) {
    window_->setLevel(
        levelFor(show ? platform::WindowLevelKey::PopUpMenu : platform::WindowLevelKey::Desktop));
    // Passing show on restarts a paused video for the screensaver.
    mainVideoView_->refreshWindowShowScreensaver(show);
}

void MainWindow::showToolsView() {
    auto bar = platform::shared<ToolsViewFactory>().makeToolsView();
    // Without a tools bar the break simply goes on without one.
    if (!bar || !bar->view())
        return;
    toolsView_ = bar;
    auto view = bar->view();
    window_->contentView()->addSubview(view);
    platform::LayoutConstraints constraints;
    constraints.centerXOffset = 0;
    constraints.bottomOffset = -100;
    constraints.width = 400;
    constraints.height = 40;
    view->setLayoutConstraints(constraints);
}

void MainWindow::refreshViewsFrame(const platform::Rect& rect) {
    // An unchanged frame needs no new layout or redraw.
    if (rect == window_->frame())
        return;
    window_->setFrame(rect, true, false);
    // The view is placed relative to the window, so the screen position in rect is dropped.
    mainVideoView_->refreshViewsFrame({0, 0, rect.width, rect.height});
}

std::shared_ptr<platform::Image> MainWindow::screenshotForWindow() {
    return mainVideoView_->screenshotForWindow();
}

void MainWindow::refreshVideoMuted(bool muted) {
    mainVideoView_->refreshVideoMuted(muted);
}

void MainWindow::refreshVideoVolume(std::int64_t level) {
    mainVideoView_->refreshVideoVolume(level);
}

// Leaves the alpha value and sentBehind_ alone: a paused wallpaper does not count as hidden.
void MainWindow::refreshVideoPause(bool pause) {
    mainVideoView_->refreshVideoPause(pause);
}

void MainWindow::refreshVideoPath(const std::string& path) {
    mainVideoView_->refreshVideoPath(path);
}

void MainWindow::playNextVideo(bool next) {
    mainVideoView_->playNextVideo(next);
}

}  // namespace parvonel
