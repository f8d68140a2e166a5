/*
 * Makes players, items and layers and works out where a layer's picture goes. makePlayer chooses
 * between a SharedPlayer on the decoders kept here and an MpvPlayer with a session of its own;
 * both are handled as SurfacePlayer, the type a layer needs. A layer passes its gravity to the
 * player and runs its host's change handler, and surfaceRect then gives the place for the current
 * frame, gravity and picture size.
 */
#include "MpvMedia.h"

#include "SharedDecoder.h"
#include "SharedPlayer.h"
#include "VideoOutput.h"

#include "platform/Platform.h"

namespace platform::real {

void MpvPlayerLayer::setVideoGravity(VideoGravity gravity) {
    gravity_ = gravity;
    player_->setFill(gravity == VideoGravity::ResizeAspectFill);
    notifyChanged();
}

void MpvPlayerLayer::setFrame(const Rect& frame) {
    if (frame == frame_)
        return;
    frame_ = frame;
    notifyChanged();
}

Rect MpvPlayerLayer::surfaceRect() const {
    auto item = player_->currentItem();
    const Size picture = item ? item->presentationSize() : Size{};
    // A player that crops by itself needs no surface beyond the frame.
    if (gravity_ == VideoGravity::ResizeAspectFill)
        return player_->cropsToFill() ? frame_ : sharing::coverRect(frame_, picture);
    return sharing::fittedRect(frame_, picture);
}

MpvMedia::MpvMedia(RunLoop& runLoop, NotificationCenter& center)
    : runLoop_(runLoop), center_(center) {}

MpvMedia::~MpvMedia() = default;

std::size_t MpvMedia::sharedDecoderCount() const {
    return decoders_ ? decoders_->decoderCount() : 0;
}

std::shared_ptr<Player> MpvMedia::makePlayer(const std::string& path) {
    std::shared_ptr<SurfacePlayer> player;
    if (usesSharedDecoders()) {
        if (!decoders_)
            decoders_ = std::make_shared<SharedDecoders>(runLoop_, center_);
        player = std::make_shared<SharedPlayer>(decoders_);
    } else {
        player = std::make_shared<MpvPlayer>(runLoop_, center_);
    }
    player->replaceCurrentItem(makePlayerItem(path));
    return player;
}

std::shared_ptr<PlayerItem> MpvMedia::makePlayerItem(const std::string& path) {
    return std::make_shared<MpvPlayerItem>(path);
}

std::shared_ptr<PlayerLayer> MpvMedia::makePlayerLayer(std::shared_ptr<Player> player) {
    // A null player fails the cast too, so it ends in the same log line and null result.
    auto mpv = std::dynamic_pointer_cast<SurfacePlayer>(player);
    if (!mpv) {
        platform::log("A player layer needs a player of this platform");
        return nullptr;
    }
    return std::make_shared<MpvPlayerLayer>(std::move(mpv));
}

}  // namespace platform::real
