#pragma once

#include <functional>
#include <memory>

#include "MpvPlayer.h"
#include "SurfacePlayer.h"
#include "platform/Player.h"
#include "platform/SharedPlayback.h"

namespace platform::real {

class SharedDecoders;

// Shows a player's picture in the view it is set into: the view hosts the
// native surface mpv draws into and asks the layer where to put it.
class MpvPlayerLayer : public PlayerLayer {
  public:
    explicit MpvPlayerLayer(std::shared_ptr<SurfacePlayer> player) : player_(std::move(player)) {}

    std::shared_ptr<Player> player() const override { return player_; }
    std::shared_ptr<SurfacePlayer> mpvPlayer() const { return player_; }
    VideoGravity videoGravity() const override { return gravity_; }
    void setVideoGravity(VideoGravity gravity) override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;

    // Where the video's surface goes inside the layer's frame: the picture's
    // fitted rectangle for fit, so that the view's background colour shows
    // around it whatever the video output; for fill all of it, or the
    // picture's covering rectangle where the player does not crop itself.
    Rect surfaceRect() const;

    // Set by the hosting view: run when the surface has to move.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }
    void notifyChanged() const {
        if (changed_)
            changed_();
    }

  private:
    std::shared_ptr<SurfacePlayer> player_;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
    Rect frame_;
    std::function<void()> changed_;
};

// The rectangle of a picture of the given size fitted, centred, into bounds
// (bounds itself when the picture's size is not known).
inline Rect fittedRect(const Rect& bounds, Size picture) {
    return sharing::fittedRect(bounds, picture);
}

class MpvMedia : public Media {
  public:
    MpvMedia(RunLoop& runLoop, NotificationCenter& center);
    ~MpvMedia() override;
    std::shared_ptr<Player> makePlayer(const std::string& path) override;
    std::shared_ptr<PlayerItem> makePlayerItem(const std::string& path) override;
    std::shared_ptr<PlayerLayer> makePlayerLayer(std::shared_ptr<Player> player) override;
    // Decoders the shared players use now (tests read it).
    std::size_t sharedDecoderCount() const;

  private:
    RunLoop& runLoop_;
    NotificationCenter& center_;
    std::shared_ptr<SharedDecoders> decoders_;  // made on the first shared player
};

}  // namespace platform::real
