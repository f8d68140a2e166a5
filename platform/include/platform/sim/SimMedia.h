#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Player.h"
#include "platform/RunLoop.h"
#include "platform/StillFrame.h"

namespace platform::sim {

class SimPlayer;

// An item that plays on the virtual clock: while its player plays at rate r,
// its current time moves r seconds per second; reaching the duration it posts
// the end-of-item notification and stays at the end.
class SimPlayerItem : public PlayerItem {
  public:
    static constexpr Seconds kDefaultDuration = 10.0;

    SimPlayerItem(RunLoop& runLoop, const Clock& clock, NotificationCenter& center,
                  std::string path);
    ~SimPlayerItem() override;

    const std::string& path() const override { return path_; }
    std::optional<Seconds> duration() const override { return duration_; }
    std::optional<Seconds> currentTime() const override;
    Size presentationSize() const override { return presentationSize_; }
    void seekToZero() override;

    // Test controls.
    void setDuration(std::optional<Seconds> duration);
    void setCurrentTime(std::optional<Seconds> time);  // nullopt: not yet known
    void setPresentationSize(Size size) { presentationSize_ = size; }
    // Plays to the end now: the notification is posted at once.
    void finishPlaying();
    // A waiting item (a clip still buffering) does not move, and its playing
    // player reports waiting; clearing it lets it play.
    void setWaiting(bool waiting);
    bool isWaiting() const { return waiting_; }
    // An address the platform does not play: the item never starts.
    bool isRefused() const { return refused_; }

    int seekToZeroCount = 0;

  private:
    friend class SimPlayer;
    void setPlaybackRate(float rate);  // by the player: 0 when paused or replaced
    void settle();                     // folds elapsed time into the position
    void scheduleEnd();
    void reachEnd();

    RunLoop& runLoop_;
    const Clock& clock_;
    NotificationCenter& center_;
    SimPlayer* player_ = nullptr;  // the player whose current item this is
    std::string path_;
    std::optional<Seconds> duration_ = kDefaultDuration;
    bool timeKnown_ = true;
    Seconds position_ = 0;
    double anchor_ = 0;  // clock time at which position_ held
    float rate_ = 0;     // as it moves: 0 while waiting
    float requestedRate_ = 0;
    bool waiting_ = false;
    bool refused_ = false;
    bool atEnd_ = false;
    Size presentationSize_{1920, 1080};
};

class SimPlayer : public Player {
  public:
    explicit SimPlayer(std::shared_ptr<PlayerItem> item) { replaceCurrentItem(std::move(item)); }
    ~SimPlayer() override;

    std::shared_ptr<PlayerItem> currentItem() const override { return item_; }
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
    void play() override { setRate(1.0f); }
    void pause() override { setRate(0.0f); }
    float rate() const override { return rate_; }
    void setRate(float rate) override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override { volume_ = volume; }
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    ActionAtItemEnd actionAtItemEnd() const override { return action_; }
    void setActionAtItemEnd(ActionAtItemEnd action) override { action_ = action; }

    TimeControlStatus timeControlStatus() const override;

    bool isPaused() const { return rate_ == 0.0f; }
    SimPlayerItem* simItem() const { return dynamic_cast<SimPlayerItem*>(item_.get()); }
    int replaceCount = 0;

  private:
    friend class SimPlayerItem;
    std::shared_ptr<PlayerItem> item_;
    float rate_ = 0;
    float volume_ = 1;
    bool muted_ = false;
    ActionAtItemEnd action_ = ActionAtItemEnd::Pause;
};

class SimPlayerLayer : public PlayerLayer {
  public:
    explicit SimPlayerLayer(std::shared_ptr<Player> player) : player_(std::move(player)) {}
    std::shared_ptr<Player> player() const override { return player_; }
    VideoGravity videoGravity() const override { return gravity_; }
    void setVideoGravity(VideoGravity gravity) override { gravity_ = gravity; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }

  private:
    std::shared_ptr<Player> player_;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
    Rect frame_;
};

class SimMedia : public Media {
  public:
    SimMedia(RunLoop& runLoop, const Clock& clock, NotificationCenter& center)
        : runLoop_(runLoop), clock_(clock), center_(center) {}
    std::shared_ptr<Player> makePlayer(const std::string& path) override;
    std::shared_ptr<PlayerItem> makePlayerItem(const std::string& path) override;
    std::shared_ptr<PlayerLayer> makePlayerLayer(std::shared_ptr<Player> player) override;

    // Players and items made so far that are still alive, oldest first.
    std::vector<std::shared_ptr<SimPlayer>> players() const;
    std::vector<std::shared_ptr<SimPlayerItem>> items() const;

    // Every item made from now on gets this duration (nullopt: unknown).
    void setDefaultDuration(std::optional<Seconds> duration) { defaultDuration_ = duration; }
    // Every item made from now on starts waiting, as a clip from the network does.
    void setItemsStartWaiting(bool waiting) { itemsStartWaiting_ = waiting; }

  private:
    RunLoop& runLoop_;
    const Clock& clock_;
    NotificationCenter& center_;
    std::optional<Seconds> defaultDuration_ = SimPlayerItem::kDefaultDuration;
    bool itemsStartWaiting_ = false;
    std::vector<std::weak_ptr<SimPlayer>> players_;
    std::vector<std::weak_ptr<SimPlayerItem>> items_;
};

// Still frames of a pattern that depends on position and time; files listed
// as failing (or set to a size with a zero side) give none.
class SimStillFrames : public StillFrames {
  public:
    explicit SimStillFrames(RunLoop& runLoop) : runLoop_(runLoop) {}
    std::shared_ptr<Image> copyImageAtTime(const std::string& path, Seconds time,
                                           StillFrameOptions options = {}) override;
    void generateImageAtTime(const std::string& path, Seconds time, StillFrameOptions options,
                             Completion completion) override;

    struct Request {
        std::string path;
        Seconds time = 0;
        StillFrameOptions options;
    };
    std::vector<Request> requests;
    std::set<std::string> failingPaths;
    std::map<std::string, Size> frameSizes;  // pixel size by path; default 192 × 108
    static constexpr Size kDefaultFrameSize{192, 108};

  private:
    RunLoop& runLoop_;
};

// Encodes "JPEG" as a readable header and the raw pixels, so that tests can
// decode what was written.
class SimImageCodec : public ImageCodec {
  public:
    std::optional<std::string> jpegData(const Image& image) override;
    std::shared_ptr<Image> imageWithData(const std::string& data) override;
};

}  // namespace platform::sim
