#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Geometry.h"
#include "platform/RunLoop.h"

namespace platform {

// Posted on the default centre, on the main thread, each time an item plays
// to its end; the notification's object is the PlayerItem (its address).
inline constexpr char kPlayerItemDidPlayToEndTimeNotification[] =
    "PlayerItemDidPlayToEndTimeNotification";

// One video file to play. Times are seconds from the start of the file; they
// are nullopt while not yet known (the file is still being opened).
class PlayerItem {
  public:
    virtual ~PlayerItem() = default;
    virtual const std::string& path() const = 0;
    virtual std::optional<Seconds> duration() const = 0;
    virtual std::optional<Seconds> currentTime() const = 0;
    // The picture's size in points (pixel size corrected by the pixel aspect
    // ratio); zero while not yet known.
    virtual Size presentationSize() const = 0;
    // Goes back to the start; a playing player goes on from there.
    virtual void seekToZero() = 0;
};

// What a player does when its item reaches the end.
enum class ActionAtItemEnd {
    Pause,  // stop there, rate 0
    None,   // stay at the end, rate unchanged: a seek to zero plays on
};

// Whether a player plays now: paused (rate 0), waiting with a rate above 0
// (the item is still opening, buffering or could not be opened), or playing.
enum class TimeControlStatus {
    Paused,
    WaitingToPlayAtSpecifiedRate,
    Playing,
};

// Whether an item's address may be played: an absolute local path, an https
// address, or plain http to this computer ("localhost" or a loopback
// literal). Addresses with user information are refused.
bool isPlayableAddress(const std::string& path);

// Plays one item at a time. The rate is 0 while paused; play() sets rate 1,
// and a rate other than 0 also starts a paused player. Volume is a linear
// gain from 0 to 1. Main thread only.
class Player {
  public:
    virtual ~Player() = default;

    virtual std::shared_ptr<PlayerItem> currentItem() const = 0;
    // The new item starts from its beginning; a playing player goes on
    // playing it at its rate, a paused one stays paused.
    virtual void replaceCurrentItem(std::shared_ptr<PlayerItem> item) = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual float rate() const = 0;
    virtual void setRate(float rate) = 0;

    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;

    virtual ActionAtItemEnd actionAtItemEnd() const = 0;
    virtual void setActionAtItemEnd(ActionAtItemEnd action) = 0;

    std::optional<Seconds> currentTime() const {
        auto item = currentItem();
        return item ? item->currentTime() : std::nullopt;
    }

    // Players that know no better report playing whenever the rate is above 0.
    virtual TimeControlStatus timeControlStatus() const {
        return rate() > 0 ? TimeControlStatus::Playing : TimeControlStatus::Paused;
    }
    // Run on the main thread after each change of timeControlStatus(), read
    // again by the observer; one observation per owner, ended by removal.
    void addTimeControlStatusObserver(const void* owner, std::function<void()> observer) {
        removeTimeControlStatusObserver(owner);
        statusObservers_.emplace_back(owner, std::move(observer));
    }
    void removeTimeControlStatusObserver(const void* owner) {
        std::erase_if(statusObservers_, [owner](const auto& o) { return o.first == owner; });
    }

  protected:
    // For implementations: reports the status when it differs from the last report.
    void timeControlStatusMayHaveChanged() {
        const TimeControlStatus now = timeControlStatus();
        if (now == reportedStatus_)
            return;
        reportedStatus_ = now;
        auto observers = statusObservers_;  // an observer may remove itself
        for (auto& [owner, observer] : observers) {
            if (observer)
                observer();
        }
    }

  private:
    std::vector<std::pair<const void*, std::function<void()>>> statusObservers_;
    TimeControlStatus reportedStatus_ = TimeControlStatus::Paused;
};

enum class VideoGravity {
    ResizeAspect,      // fit: the whole picture, bars where it does not cover
    ResizeAspectFill,  // fill: covers the layer, the picture's overflow cut off
};

// Shows a player's picture inside a view (View::setPlayerLayer), in the
// view's coordinates. Its frame is not resized with the view.
class PlayerLayer {
  public:
    virtual ~PlayerLayer() = default;
    virtual std::shared_ptr<Player> player() const = 0;
    virtual VideoGravity videoGravity() const = 0;
    virtual void setVideoGravity(VideoGravity gravity) = 0;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
};

// Makes players, items and player layers.
class Media {
  public:
    virtual ~Media() = default;
    // A paused player (rate 0) whose current item is the file at path.
    virtual std::shared_ptr<Player> makePlayer(const std::string& path) = 0;
    virtual std::shared_ptr<PlayerItem> makePlayerItem(const std::string& path) = 0;
    virtual std::shared_ptr<PlayerLayer> makePlayerLayer(std::shared_ptr<Player> player) = 0;
};

}  // namespace platform
