/*
 * Plays one item at a time through an mpv session. Rate, volume, mute, fill and overlay are kept
 * in members, so they can be set before a session exists; attach then sends them to the new one.
 * Requests go out as mpv commands and properties, and the results come back through handleEvent,
 * which writes times and picture size into the current item and posts the notification at its end.
 * The item points back to its player while it is current, so that seekToZero can reach mpv.
 */
#include "MpvPlayer.h"

#include <cmath>
#include <cstdio>

#include "platform/Platform.h"

namespace platform::real {

namespace {
// Given to observe and returned in reply_userdata, by which handleEvent tells the properties
// apart.
enum : std::uint64_t {
    kTimePos = 1,
    kDuration,
    kEofReached,
    kVideoWidth,
    kVideoHeight,
    kPausedForCache,
};
constexpr std::int64_t kOverlayId = 1;

}  // namespace

MpvPlayerItem::~MpvPlayerItem() = default;

void MpvPlayerItem::seekToZero() {
    // Set at once, so currentTime reads 0 before mpv reports the seek; an item that is not current
    // gets no more than this.
    time_ = 0.0;
    if (player_)
        player_->seekCurrentToZero(*this);
}

MpvPlayer::MpvPlayer(RunLoop& runLoop, NotificationCenter& center)
    : runLoop_(runLoop), center_(center) {}

MpvPlayer::~MpvPlayer() {
    // Others may still hold the item, and its seekToZero must not call a destroyed player.
    if (auto* item = current())
        item->player_ = nullptr;
    detach();
}

// The inverse of mpv's cubic scale: a gain of 0.125 gives 50, since 0.5 cubed is 0.125. The
// negated test also turns NaN into 0.
double MpvPlayer::mpvVolumeForGain(double gain) {
    if (!(gain > 0))
        return 0;
    return 100.0 * std::cbrt(std::min(gain, 1.0));
}

// ASS counts transparency, so the scale is turned round: 0 gives 255, 0.5 gives 128 (127.5 rounded
// up) and 1 gives 0.
int MpvPlayer::assAlphaFor(double alpha) {
    const double a = std::clamp(alpha, 0.0, 1.0);
    return static_cast<int>(std::lround(255.0 * (1.0 - a)));
}

void MpvPlayer::attach(std::int64_t wid, const std::string& vo, const std::string& hwdec) {
    detach();
    MpvSession::Options options;
    options.wid = wid;
    options.vo = vo;
    options.hwdec = hwdec;
    session_ = std::make_unique<MpvSession>(runLoop_, options,
                                            [this](const mpv_event& e) { handleEvent(e); });
    // A session that failed to start is dropped, so that isAttached stays false and later setters
    // just store their values.
    if (!session_->isValid()) {
        session_.reset();
        return;
    }
    session_->observe(kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    session_->observe(kDuration, "duration", MPV_FORMAT_DOUBLE);
    session_->observe(kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    session_->observe(kVideoWidth, "dwidth", MPV_FORMAT_INT64);
    session_->observe(kVideoHeight, "dheight", MPV_FORMAT_INT64);
    session_->observe(kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    session_->setDouble("volume", mpvVolumeForGain(volume_));
    session_->setFlag("mute", muted_);
    session_->setDouble("panscan", fill_ ? 1.0 : 0.0);
    // A rate of 0 is no speed for mpv; applyPause below expresses it instead.
    if (rate_ > 0)
        session_->setDouble("speed", rate_);
    loadCurrentItem();
    applyPause();
    // The new session shows no overlay yet. The value left from the last session could equal the
    // wanted one, and applyOverlay would then draw nothing.
    shownAssAlpha_ = -1;
    applyOverlay();
}

void MpvPlayer::detach() {
    session_.reset();
    eof_ = false;
    started_ = false;
    pausedForCache_ = false;
    timeControlStatusMayHaveChanged();
}

// The rate is tested first: a paused player reports Paused even while its item is still loading.
TimeControlStatus MpvPlayer::timeControlStatus() const {
    if (rate_ <= 0)
        return TimeControlStatus::Paused;
    if (!started_ || pausedForCache_)
        return TimeControlStatus::WaitingToPlayAtSpecifiedRate;
    return TimeControlStatus::Playing;
}

void MpvPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    // The old item is released before the new one is bound, so passing the current item again
    // leaves its pointer set.
    if (auto* old = current())
        old->player_ = nullptr;
    item_ = std::move(item);
    eof_ = false;
    if (auto* now = current()) {
        now->player_ = this;
        now->time_ = 0.0;
    }
    loadCurrentItem();
    timeControlStatusMayHaveChanged();
}

void MpvPlayer::loadCurrentItem() {
    started_ = false;
    pausedForCache_ = false;
    if (!session_)
        return;
    auto* item = current();
    if (!item) {
        session_->command({"stop"});
        return;
    }
    // A local path, an https address or plain http to this computer; the
    // session's options keep mpv from handing the address to other programs.
    if (!isPlayableAddress(item->path())) {
        platform::log("Not a playable address: " + item->path());
        session_->command({"stop"});
        return;
    }
    // Replacing keeps the pause state: a paused player shows the new first frame.
    session_->command({"loadfile", item->path(), "replace"});
}

void MpvPlayer::setRate(float rate) {
    // Negative rates and NaN become 0, which means paused; mpv's speed then keeps its last value.
    rate_ = rate > 0 ? rate : 0;
    if (session_ && rate_ > 0)
        session_->setDouble("speed", rate_);
    applyPause();
    timeControlStatusMayHaveChanged();
}

void MpvPlayer::applyPause() {
    if (session_)
        session_->setFlag("pause", rate_ <= 0);
}

void MpvPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (session_)
        session_->setDouble("volume", mpvVolumeForGain(volume_));
}

void MpvPlayer::setMuted(bool muted) {
    muted_ = muted;
    if (session_)
        session_->setFlag("mute", muted_);
}

void MpvPlayer::setFill(bool fill) {
    if (fill == fill_)
        return;
    fill_ = fill;
    if (session_)
        session_->setDouble("panscan", fill_ ? 1.0 : 0.0);
}

void MpvPlayer::setOverlay(double alpha, int outputWidth, int outputHeight) {
    overlayAlpha_ = std::clamp(alpha, 0.0, 1.0);
    if (outputWidth != overlayW_ || outputHeight != overlayH_)
        shownAssAlpha_ = -2;  // size changed: draw again
    overlayW_ = outputWidth;
    overlayH_ = outputHeight;
    applyOverlay();
}

void MpvPlayer::applyOverlay() {
    if (!session_)
        return;
    const int ass = assAlphaFor(overlayAlpha_);
    // An alpha too small to change the byte counts as none: 0.001 gives 254.7, rounded to 255.
    const bool visible = ass < 255 && overlayW_ > 0 && overlayH_ > 0;
    const int wanted = visible ? ass : -1;
    if (wanted == shownAssAlpha_)
        return;
    if (!visible) {
        // Removed at alpha 0: while shown, vo=x11 blends every frame in software.
        session_->commandNamed({{"name", "osd-overlay"},
                                {"id", {}, kOverlayId, MpvSession::NamedArg::Kind::Integer},
                                {"format", "none"},
                                {"data", ""}});
    } else {
        char data[160];
        // A rectangle from the origin; for 1920 by 1080 the path is "m 0 0 l 1920 0 1920 1080 0
        // 1080". With res_x and res_y set to the same size, one drawing unit is one output pixel.
        std::snprintf(data, sizeof data,
                      "{\\an7\\pos(0,0)\\1c&H000000&\\1a&H%02X&\\bord0\\shad0\\p1}m 0 0 l %d 0 %d "
                      "%d 0 %d",
                      ass, overlayW_, overlayW_, overlayH_, overlayH_);
        session_->commandNamed({{"name", "osd-overlay"},
                                {"id", {}, kOverlayId, MpvSession::NamedArg::Kind::Integer},
                                {"format", "ass-events"},
                                {"data", data},
                                {"res_x", {}, overlayW_, MpvSession::NamedArg::Kind::Integer},
                                {"res_y", {}, overlayH_, MpvSession::NamedArg::Kind::Integer}});
    }
    shownAssAlpha_ = wanted;
}

void MpvPlayer::seekCurrentToZero(MpvPlayerItem& item) {
    if (&item != current())
        return;
    // Cleared without waiting for mpv's report, so that the next eof-reached counts as a new end.
    eof_ = false;
    if (session_)
        session_->command({"seek", "0", "absolute+exact"});
}

void MpvPlayer::handleEvent(const mpv_event& event) {
    if (event.event_id == MPV_EVENT_START_FILE || event.event_id == MPV_EVENT_PLAYBACK_RESTART) {
        // A restart of the old file may still be queued behind a replace.
        started_ = event.event_id == MPV_EVENT_PLAYBACK_RESTART;
        timeControlStatusMayHaveChanged();
        return;
    }
    if (event.event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(event.data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
            platform::log(std::string("Video could not be played: ") +
                          mpv_error_string(end->error));
        return;
    }
    if (event.event_id != MPV_EVENT_PROPERTY_CHANGE)
        return;
    auto* item = current();
    if (!item)
        return;
    const auto* prop = static_cast<mpv_event_property*>(event.data);
    // No value means the property is unavailable now: times become empty and sizes 0, rather than
    // staying stale.
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    switch (event.reply_userdata) {
        case kTimePos:
            item->time_ =
                has ? std::optional<Seconds>(*static_cast<double*>(prop->data)) : std::nullopt;
            break;
        case kDuration:
            item->duration_ =
                has ? std::optional<Seconds>(*static_cast<double*>(prop->data)) : std::nullopt;
            break;
        case kVideoWidth:
        case kVideoHeight: {
            const double v = has ? static_cast<double>(*static_cast<std::int64_t*>(prop->data)) : 0;
            // Width and height arrive as separate events, so going from 0 x 0 to 1920 x 1080 can
            // run the handler twice, first with 1920 x 0.
            Size size = item->presentationSize_;
            (event.reply_userdata == kVideoWidth ? size.width : size.height) = v;
            if (size != item->presentationSize_) {
                item->presentationSize_ = size;
                if (sizeHandler_)
                    sizeHandler_();
            }
            break;
        }
        case kPausedForCache:
            pausedForCache_ = has && *static_cast<int*>(prop->data) != 0;
            timeControlStatusMayHaveChanged();
            break;
        case kEofReached: {
            const bool eof = has && *static_cast<int*>(prop->data) != 0;
            // Only the change from false to true is an end; a repeated value must not post twice.
            if (eof == eof_)
                break;
            eof_ = eof;
            if (!eof)
                break;
            if (item->duration_)
                item->time_ = item->duration_;
            // Pausing comes before the post: done afterwards, it would undo a play() called by the
            // observer.
            if (action_ == ActionAtItemEnd::Pause)
                pause();
            // The observer may replace the item or seek; keep the item alive.
            auto keep = item_;
            center_.post(kPlayerItemDidPlayToEndTimeNotification, keep.get());
            break;
        }
        default:
            break;
    }
}

}  // namespace platform::real
