/*
 * Keeps one player's own state, such as item, rate, sound and window, and reports its changes to
 * the shared decoders. Changes that affect which decoder fits go through changed and take effect
 * in a later pass; sound and window changes are passed on directly. The decoders write back
 * through core_, showTimes and showSize. startsOver_ links the two sides: it is set here when the
 * item must begin at zero and cleared by the decoders once they have acted on it.
 */
#include "SharedPlayer.h"

#include <algorithm>

#include "SharedDecoder.h"
#include "platform/Platform.h"

namespace platform::real {

SharedPlayer::SharedPlayer(std::shared_ptr<SharedDecoders> decoders)
    : decoders_(std::move(decoders)) {
    decoders_->add(*this);
}

// The item is shared and may outlive the player, so its pointer back is cleared.
SharedPlayer::~SharedPlayer() {
    if (auto* item = current())
        item->player_ = nullptr;
    decoders_->remove(*this);
}

void SharedPlayer::changed() {
    decoders_->changed(*this);
}

bool SharedPlayer::wantsDecoder() const {
    auto* item = current();
    return wid_ != 0 && item && isPlayableAddress(item->path());
}

// A rate of 1 without a core reads as waiting, while a rate of 0 reads as paused whatever the
// decoder does.
TimeControlStatus SharedPlayer::timeControlStatus() const {
    if (rate_ <= 0)
        return TimeControlStatus::Paused;
    if (!core_ || !core_->started || core_->pausedForCache)
        return TimeControlStatus::WaitingToPlayAtSpecifiedRate;
    return TimeControlStatus::Playing;
}

sharing::PlayerWish SharedPlayer::wish() const {
    return {current() ? current()->path() : std::string(), rate_, startsOver_};
}

// The player's address serves as the id, so it stays the same across windows and sizes.
SoftwareRender::Output SharedPlayer::output() const {
    return {reinterpret_cast<std::uintptr_t>(this), wid_, width_, height_, veil_, visible_};
}

void SharedPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    // Done before item_ is assigned, which may destroy the old item. Setting the same item again
    // also works, as its pointer is restored below.
    if (auto* old = current())
        old->player_ = nullptr;
    item_ = std::move(item);
    if (auto* now = current()) {
        now->player_ = this;
        now->time_ = 0.0;
        // A local path, an https address or plain http to this computer; the
        // session's options keep mpv from handing the address to other programs.
        if (!isPlayableAddress(now->path()))
            platform::log("Not a playable address: " + now->path());
    }
    startsOver_ = true;
    passEnd_.restart();
    changed();
    timeControlStatusMayHaveChanged();
}

void SharedPlayer::setRate(float rate) {
    // A negative rate counts as paused: -1 becomes 0.
    rate_ = rate > 0 ? rate : 0;
    changed();
    timeControlStatusMayHaveChanged();
}

void SharedPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    decoders_->soundChanged(*this);
}

void SharedPlayer::setMuted(bool muted) {
    muted_ = muted;
    decoders_->soundChanged(*this);
}

// The two output settings are ignored, because startCore picks them for the shared decoder. A
// later call with another window keeps the position and only passes the new window on.
void SharedPlayer::attach(std::int64_t wid, const std::string&, const std::string&) {
    const bool first = wid_ == 0;
    wid_ = static_cast<std::uint32_t>(wid);
    if (first) {
        // A window of its own again: the item starts over, as on a handle of its own.
        startsOver_ = true;
        passEnd_.restart();
        if (auto* item = current())
            item->time_ = 0.0;
        changed();
    }
    decoders_->outputChanged(*this);
}

void SharedPlayer::detach() {
    if (wid_ == 0)
        return;
    // The decoder is left at once instead of in the next pass, which would still leave the window
    // among the outputs until then.
    decoders_->leave(*this);
    wid_ = 0;
    changed();
    timeControlStatusMayHaveChanged();
}

void SharedPlayer::setSurfaceVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    decoders_->outputChanged(*this);
}

void SharedPlayer::setOverlay(double alpha, int outputWidth, int outputHeight) {
    veil_ = std::clamp(alpha, 0.0, 1.0);
    width_ = outputWidth;
    height_ = outputHeight;
    decoders_->outputChanged(*this);
}

void SharedPlayer::seekCurrentToZero(MpvPlayerItem& item) {
    if (&item != current())
        return;
    startsOver_ = true;
    passEnd_.restart();
    changed();
}

void SharedPlayer::showTimes(std::optional<Seconds> time, std::optional<Seconds> duration) {
    if (auto* item = current()) {
        // Until the flag is cleared the decoder's time belongs to what it played before, and would
        // overwrite the zero of a new item.
        if (!startsOver_)
            item->time_ = time;
        item->duration_ = duration;
    }
}

void SharedPlayer::showSize(Size size) {
    auto* item = current();
    // An unchanged size does not call the handler again.
    if (!item || item->presentationSize_ == size)
        return;
    item->presentationSize_ = size;
    if (sizeHandler_)
        sizeHandler_();
}

}  // namespace platform::real
