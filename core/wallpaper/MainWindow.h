#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/wallpaper/MainVideoView.h"
#include "core/wallpaper/ToolsViewFactory.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Window.h"

namespace parvonel {

// The borderless window that carries the wallpaper on one display, behind the
// desktop icons on every virtual desktop. It decides its level, the fade
// around a break and the break bar; everything else it hands to its video
// view. Main thread only.
class MainWindow {
  public:
    // initWithContentRect:styleMask:backing:defer:screenId:
    MainWindow(const platform::Rect& contentRect, unsigned styleMask,
               platform::BackingStore backing, bool defer, std::string screenId);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The frame a wallpaper window takes on a display of the given frame:
    // below the newest system with the desktop-picture option on, a strip
    // 2 points high along the display's top edge stays uncovered.
    static platform::Rect wallpaperFrameForScreen(const platform::Rect& screenFrame);

    // Shows the window; one that was not fully shown also joins every space
    // and plays.
    void orderFront();
    // Sends the window behind; one that was visible also leaves the other
    // spaces and pauses.
    void orderBack();
    // Above every ordinary window (in-app screensaver, breaks).
    bool isFloating() const;
    void willExitApp();
    void refreshWindowHideDeskTopIcons(bool hide);
    // Start (YES) or end (NO) of a break: fade out over 3 s, change level at
    // the darkest point, fade back in over 3 s.
    void refreshWindowShowBreakRemind(bool show);
    void refreshWindowShowScreensaver(bool show);
    void configureView();
    // Asks the shared ToolsViewFactory for a break bar and places it above the
    // video: 400 × 40, centred, its lower edge 100 points above the bottom.
    void showToolsView();
    void refreshViewsFrame(const platform::Rect& rect);
    std::shared_ptr<platform::Image> screenshotForWindow();
    void refreshVideoMuted(bool muted);
    void refreshVideoVolume(std::int64_t level);
    void refreshVideoPause(bool pause);
    void refreshVideoPath(const std::string& path);
    void playNextVideo(bool next);

    MainVideoView& mainVideoView() { return *mainVideoView_; }
    const std::string& screenId() const { return screenId_; }
    const std::shared_ptr<ToolsView>& toolsView() const { return toolsView_; }
    platform::Window& window() { return *window_; }
    const platform::Window& window() const { return *window_; }

  private:
    void fadeInAfterBreakTransition(bool show);

    std::unique_ptr<platform::Window> window_;
    std::string screenId_;
    std::unique_ptr<MainVideoView> mainVideoView_;
    std::shared_ptr<ToolsView> toolsView_;
    // Set by orderBack, cleared by orderFront: a hidden display's window
    // goes back to hidden when a break ends.
    bool sentBehind_ = false;
    std::shared_ptr<MainWindow*> self_;
};

}  // namespace parvonel
