#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MpvSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Player.h"

namespace platform::real {

class MpvPlayer;

// A local video file; its times and picture size are those its player last
// reported while it was the current item.
class MpvPlayerItem : public PlayerItem {
  public:
    explicit MpvPlayerItem(std::string path) : path_(std::move(path)) {}
    ~MpvPlayerItem() override;

    const std::string& path() const override { return path_; }
    std::optional<Seconds> duration() const override { return duration_; }
    std::optional<Seconds> currentTime() const override { return time_; }
    Size presentationSize() const override { return presentationSize_; }
    void seekToZero() override;

  private:
    friend class MpvPlayer;
    std::string path_;
    MpvPlayer* player_ = nullptr;  // set while it is a player's current item
    std::optional<Seconds> duration_;
    std::optional<Seconds> time_;
    Size presentationSize_;
};

// A player on one libmpv handle, made when the player first gets a window to
// draw into (attach) and ended with the player. Until then it only keeps its
// state. The end of an item is mpv's eof-reached: with keep-open mpv stays on
// the last frame, neither paused nor looping, so the owner decides what comes
// next. Main thread only.
class MpvPlayer : public Player {
  public:
    MpvPlayer(RunLoop& runLoop, NotificationCenter& center);
    ~MpvPlayer() override;

    std::shared_ptr<PlayerItem> currentItem() const override { return item_; }
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
    void play() override { setRate(1.0f); }
    void pause() override { setRate(0.0f); }
    float rate() const override { return rate_; }
    void setRate(float rate) override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override;
    ActionAtItemEnd actionAtItemEnd() const override { return action_; }
    void setActionAtItemEnd(ActionAtItemEnd action) override { action_ = action; }
    // Waiting until mpv has started the item (its first playback restart)
    // and while it pauses to fill its cache.
    TimeControlStatus timeControlStatus() const override;

    // Starts mpv in the given X window (the player layer's surface); a second
    // call with another window starts it afresh there.
    void attach(std::int64_t wid, const std::string& vo, const std::string& hwdec);
    void detach();
    bool isAttached() const { return session_ != nullptr; }

    // Fill crops the picture to cover the output, fit shows all of it.
    void setFill(bool fill);
    // A black veil over the picture, 0 (none) to 1 (black), drawn by mpv as
    // an overlay of exactly the output's size.
    void setOverlay(double alpha, int outputWidth, int outputHeight);
    double overlayAlpha() const { return overlayAlpha_; }

    // Called when the current item's picture size becomes known or changes.
    void setPresentationSizeHandler(std::function<void()> handler) {
        sizeHandler_ = std::move(handler);
    }
    // Frames shown since attach (tests and the benchmark read it).
    bool endReached() const { return eof_; }

    void seekCurrentToZero(MpvPlayerItem& item);

    // The mpv volume (a cubic scale) for a linear gain from 0 to 1.
    static double mpvVolumeForGain(double gain);
    // The ASS alpha byte for an overlay alpha (00 opaque, FF clear).
    static int assAlphaFor(double alpha);

  private:
    void handleEvent(const mpv_event& event);
    void loadCurrentItem();
    void applyPause();
    void applyOverlay();
    MpvPlayerItem* current() const { return static_cast<MpvPlayerItem*>(item_.get()); }

    RunLoop& runLoop_;
    NotificationCenter& center_;
    std::unique_ptr<MpvSession> session_;
    std::shared_ptr<PlayerItem> item_;
    float rate_ = 0;
    float volume_ = 1;
    bool muted_ = false;
    bool fill_ = true;
    bool eof_ = false;
    bool started_ = false;         // the current item has played since it was loaded
    bool pausedForCache_ = false;  // mpv waits for the network
    ActionAtItemEnd action_ = ActionAtItemEnd::Pause;
    double overlayAlpha_ = 0;
    int overlayW_ = 0;
    int overlayH_ = 0;
    int shownAssAlpha_ = -1;  // what mpv shows now; -1: no overlay
    std::function<void()> sizeHandler_;
};

}  // namespace platform::real
