#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Player.h"
#include "platform/StillFrame.h"
#include "platform/View.h"

namespace parvonel {

// The content view of a wallpaper window: plays the display's video without
// end with the user's aspect mode, background colour, speed, volume and mute;
// fades to black around the end of each pass when the fade option is on; and
// at the end of a pass moves on through the playlist once the auto-change
// interval has passed. Reads every setting from PreferencesModel at the moment
// of use. Main thread only.
class MainVideoView {
  public:
    using ImageCompletion = std::function<void(std::shared_ptr<platform::Image>)>;

    // initWithFrame:screenId:
    MainVideoView(const platform::Rect& frame, std::string screenId);
    ~MainVideoView();
    MainVideoView(const MainVideoView&) = delete;
    MainVideoView& operator=(const MainVideoView&) = delete;

    void configureNotification();
    // The fade check: near the end of a pass starts the fade, otherwise checks
    // again in 0.5 s; nothing once the player is gone.
    void autoCycleCheck();
    void configureSingleVideo();
    void configureView();
    // Drops the player, its layer, every observation and every waiting check
    // (the program is ending).
    void willExitApp();
    void configureVideoAspectRatio();
    void configureBackgroundColor();
    void configurePlaybackSpeed();
    void playerItemDidReachEnd(const platform::Notification& notification);
    // The still frame at the player's current time, centre-cropped to the
    // view's size; nullptr when none can be made. Blocks while it is made.
    std::shared_ptr<platform::Image> screenshotForWindow();
    // The same frame made off the main thread; the completion runs on the
    // main run loop.
    void screenshotForWindow(ImageCompletion completion);
    void updateRenferences(const platform::Notification& notification);
    void refreshViewsFrame(const platform::Rect& rect);
    // YES pauses; NO plays and re-applies the playback speed.
    void willHideOrShow(bool hide);
    void refreshVideoMuted(bool muted);
    // Level 0 to 100 (held in that range).
    void refreshVideoVolume(std::int64_t level);
    void refreshVideoPause(bool pause);
    void refreshVideoPath(const std::string& path);
    void changeDesktopWallpaper();
    // YES next, NO previous entry of the playlist.
    void playNextVideo(bool next);
    void refreshWindowShowScreensaver(bool show);
    // The fade overlay, made on first use.
    const std::shared_ptr<platform::View>& shadowView();

    const std::string& screenId() const { return screenId_; }
    // The platform view this object drives (the window's content view).
    const std::shared_ptr<platform::View>& view() const { return view_; }
    const std::shared_ptr<platform::Player>& player() const { return player_; }
    const std::shared_ptr<platform::PlayerLayer>& playerLayer() const { return playerLayer_; }
    std::int64_t timePoint() const { return timePoint_; }

  private:
    void restartInterval();
    // Stores and loads the playlist entry that follows (or precedes) the
    // display's current video; false when the list is empty.
    bool moveThroughPlaylist(bool next);
    platform::StillFrameOptions stillFrameOptions(platform::Size presentationSize) const;
    std::shared_ptr<platform::Image> stillFrameSized(const std::shared_ptr<platform::Image>& frame,
                                                     platform::Size presentationSize) const;

    std::string screenId_;
    std::shared_ptr<platform::View> view_;
    std::shared_ptr<platform::View> shadowView_;
    std::shared_ptr<platform::Player> player_;
    std::shared_ptr<platform::PlayerLayer> playerLayer_;
    std::int64_t timePoint_ = 0;
    // Lets delayed work find out that the view has gone.
    std::shared_ptr<MainVideoView*> self_;
};

}  // namespace parvonel
