#include "MpvMedia.h"

#include <cmath>

#include "platform/Platform.h"

namespace platform::real {

Rect fittedRect(const Rect& bounds, Size picture) {
    if (!(picture.width > 0) || !(picture.height > 0) || bounds.isEmpty())
        return bounds;
    const double scale = std::min(bounds.width / picture.width, bounds.height / picture.height);
    const double w = std::round(picture.width * scale);
    const double h = std::round(picture.height * scale);
    return {bounds.x + std::floor((bounds.width - w) / 2),
            bounds.y + std::floor((bounds.height - h) / 2), w, h};
}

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
    if (gravity_ == VideoGravity::ResizeAspectFill)
        return frame_;
    auto item = player_->currentItem();
    return fittedRect(frame_, item ? item->presentationSize() : Size{});
}

std::shared_ptr<Player> MpvMedia::makePlayer(const std::string& path) {
    auto player = std::make_shared<MpvPlayer>(runLoop_, center_);
    player->replaceCurrentItem(makePlayerItem(path));
    return player;
}

std::shared_ptr<PlayerItem> MpvMedia::makePlayerItem(const std::string& path) {
    return std::make_shared<MpvPlayerItem>(path);
}

std::shared_ptr<PlayerLayer> MpvMedia::makePlayerLayer(std::shared_ptr<Player> player) {
    auto mpv = std::dynamic_pointer_cast<MpvPlayer>(player);
    if (!mpv) {
        platform::log("A player layer needs a player of this platform");
        return nullptr;
    }
    return std::make_shared<MpvPlayerLayer>(std::move(mpv));
}

}  // namespace platform::real
