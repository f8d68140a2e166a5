#pragma once

#include <memory>
#include <optional>
#include <string>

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
