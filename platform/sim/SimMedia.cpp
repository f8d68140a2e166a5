/*
 * Plays media without decoding anything: an item's position is worked out from the clock and its
 * rate, and its end is a timer on the run loop. A player hands its rate to its current item, and
 * the two point at each other until one is replaced or the player dies. Changes to an item first
 * call settle, then change a value, then call scheduleEnd. Still frames are painted patterns, and
 * the image codec is a plain header before raw pixels.
 */
#include "platform/sim/SimMedia.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace platform::sim {

namespace {
constexpr char kEndPerform[] = "PlayerItemEnd";
}

SimPlayerItem::SimPlayerItem(RunLoop& runLoop, const Clock& clock, NotificationCenter& center,
                             std::string path)
    : runLoop_(runLoop), clock_(clock), center_(center), path_(std::move(path)) {
    // anchor_ is the clock time at which position_ was last exact.
    anchor_ = clock_.now();
    refused_ = !isPlayableAddress(path_);
}

SimPlayerItem::~SimPlayerItem() {
    // A pending end timer captures this and must not outlive the item.
    runLoop_.cancelAllPerforms(this);
}

// Books the time played so far at the old rate, so it must run before rate, position or duration
// change. From position 2 at rate 1.5, 4 seconds later gives 8. The anchor moves even when paused,
// so paused time is never counted.
void SimPlayerItem::settle() {
    const double now = clock_.now();
    if (rate_ != 0 && !atEnd_) {
        position_ += rate_ * (now - anchor_);
        if (duration_)
            position_ = std::clamp(position_, 0.0, *duration_);
    }
    anchor_ = now;
}

// The same sum as settle, but stored nowhere, so reading the time changes nothing.
std::optional<Seconds> SimPlayerItem::currentTime() const {
    if (!timeKnown_)
        return std::nullopt;
    double position = position_;
    if (rate_ != 0 && !atEnd_)
        position += rate_ * (clock_.now() - anchor_);
    if (duration_)
        position = std::clamp(position, 0.0, *duration_);
    return position;
}

void SimPlayerItem::seekToZero() {
    ++seekToZeroCount;
    settle();
    position_ = 0;
    atEnd_ = false;
    scheduleEnd();
}

void SimPlayerItem::setDuration(std::optional<Seconds> duration) {
    settle();
    duration_ = duration;
    scheduleEnd();
}

void SimPlayerItem::setCurrentTime(std::optional<Seconds> time) {
    settle();
    // An unknown time hides the position from currentTime but leaves it in place and running.
    timeKnown_ = time.has_value();
    if (time)
        position_ = *time;
    atEnd_ = false;
    scheduleEnd();
}

void SimPlayerItem::setPlaybackRate(float rate) {
    settle();
    // The wanted rate is kept apart from the effective one, so play can resume at it when waiting
    // ends.
    requestedRate_ = rate;
    rate_ = waiting_ || refused_ ? 0.0f : rate;
    scheduleEnd();
}

void SimPlayerItem::setWaiting(bool waiting) {
    // Set first, since setPlaybackRate reads the flag to decide the effective rate.
    waiting_ = waiting;
    setPlaybackRate(requestedRate_);
    if (player_ != nullptr)
        player_->timeControlStatusMayHaveChanged();
}

// Keeps at most one end timer. It relies on a settled position: duration 10, position 4 and rate 2
// give 3 seconds. A position past the duration gives 0, so the end comes on the loop and not
// inside the caller.
void SimPlayerItem::scheduleEnd() {
    runLoop_.cancelPerforms(this, kEndPerform);
    if (rate_ <= 0 || !duration_ || atEnd_)
        return;
    const double delay = std::max(0.0, (*duration_ - position_) / rate_);
    runLoop_.performAfter(
        this, kEndPerform, delay, [this] { reachEnd(); }, RunLoopMode::Common);
}

void SimPlayerItem::finishPlaying() {
    settle();
    if (duration_)
        position_ = *duration_;
    reachEnd();
}

// settle must run before atEnd_ is set, because it adds no time at the end. Without the Pause
// action the rate stays and only atEnd_ holds the position, so seekToZero is enough to play on.
// The notification goes last, so observers see the finished state.
void SimPlayerItem::reachEnd() {
    runLoop_.cancelPerforms(this, kEndPerform);
    settle();
    if (duration_)
        position_ = *duration_;
    atEnd_ = true;
    if (player_ != nullptr && player_->actionAtItemEnd() == ActionAtItemEnd::Pause)
        player_->setRate(0);
    center_.post(kPlayerItemDidPlayToEndTimeNotification, static_cast<const PlayerItem*>(this));
}

SimPlayer::~SimPlayer() {
    // The item may be shared and live on, so it is stopped and its pointer back to this player
    // cleared.
    if (auto* item = simItem()) {
        item->setPlaybackRate(0);
        item->player_ = nullptr;
    }
}

void SimPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    ++replaceCount;
    // The old item is detached before the new one is attached, which also makes replacing an item
    // with itself work.
    if (auto* old = simItem()) {
        old->setPlaybackRate(0);
        old->player_ = nullptr;
    }
    item_ = std::move(item);
    if (auto* now = simItem()) {
        now->player_ = this;
        now->setPlaybackRate(rate_);
    }
    timeControlStatusMayHaveChanged();
}

void SimPlayer::setRate(float rate) {
    rate_ = rate;
    if (auto* item = simItem())
        item->setPlaybackRate(rate);
    timeControlStatusMayHaveChanged();
}

// A positive rate alone is not Playing: without an item, or with one that waits or is refused, the
// player counts as waiting.
TimeControlStatus SimPlayer::timeControlStatus() const {
    if (rate_ <= 0)
        return TimeControlStatus::Paused;
    const SimPlayerItem* item = simItem();
    if (item == nullptr || item->isWaiting() || item->isRefused())
        return TimeControlStatus::WaitingToPlayAtSpecifiedRate;
    return TimeControlStatus::Playing;
}

std::shared_ptr<Player> SimMedia::makePlayer(const std::string& path) {
    auto player = std::make_shared<SimPlayer>(makePlayerItem(path));
    players_.push_back(player);
    return player;
}

std::shared_ptr<PlayerItem> SimMedia::makePlayerItem(const std::string& path) {
    auto item = std::make_shared<SimPlayerItem>(runLoop_, clock_, center_, path);
    item->setDuration(defaultDuration_);
    if (itemsStartWaiting_)
        item->setWaiting(true);
    // Held weakly, so the list does not keep an item alive and items() returns only living ones.
    items_.push_back(item);
    return item;
}

std::shared_ptr<PlayerLayer> SimMedia::makePlayerLayer(std::shared_ptr<Player> player) {
    return std::make_shared<SimPlayerLayer>(std::move(player));
}

std::vector<std::shared_ptr<SimPlayer>> SimMedia::players() const {
    std::vector<std::shared_ptr<SimPlayer>> alive;
    for (const auto& weak : players_) {
        if (auto p = weak.lock())
            alive.push_back(std::move(p));
    }
    return alive;
}

std::vector<std::shared_ptr<SimPlayerItem>> SimMedia::items() const {
    std::vector<std::shared_ptr<SimPlayerItem>> alive;
    for (const auto& weak : items_) {
        if (auto p = weak.lock())
            alive.push_back(std::move(p));
    }
    return alive;
}

std::shared_ptr<Image> SimStillFrames::copyImageAtTime(const std::string& path, Seconds time,
                                                       StillFrameOptions options) {
    // Recorded before the checks, so failed requests are listed too.
    requests.push_back({path, time, options});
    if (failingPaths.contains(path) || !std::isfinite(time))
        return nullptr;
    Size size = kDefaultFrameSize;
    if (auto it = frameSizes.find(path); it != frameSizes.end())
        size = it->second;
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    if (w <= 0 || h <= 0)
        return nullptr;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // Red is the column, green the row and blue the whole second, each modulo 256: time 259.7
    // gives blue 3. Frames within one second are therefore the same.
    const auto shade = static_cast<std::uint8_t>(static_cast<long>(std::floor(time)) & 0xff);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x & 0xff);
            p[1] = static_cast<std::uint8_t>(y & 0xff);
            p[2] = shade;
            p[3] = 255;
        }
    }
    auto image = Image::make(w, h, std::move(rgba));
    if (!options.fill || !image)
        return image;
    image->setSize(options.fill->presentationSize);
    return image->resizeImageWithSize(options.fill->size.width, options.fill->size.height);
}

void SimStillFrames::generateImageAtTime(const std::string& path, Seconds time,
                                         StillFrameOptions options, Completion completion) {
    // The frame is made at once, but the completion runs later from the loop, with null on
    // failure.
    auto image = copyImageAtTime(path, time, options);
    runLoop_.post([image = std::move(image), completion = std::move(completion)] {
        if (completion)
            completion(image);
    });
}

// No real JPEG: a text line with the size, then the raw pixels. A 2 by 1 image gives "SIMJPEG 2
// 1", a newline and 8 bytes.
std::optional<std::string> SimImageCodec::jpegData(const Image& image) {
    std::ostringstream out;
    out << "SIMJPEG " << image.pixelsWide() << ' ' << image.pixelsHigh() << '\n';
    out.write(reinterpret_cast<const char*>(image.rgba().data()),
              static_cast<std::streamsize>(image.rgba().size()));
    return out.str();
}

std::shared_ptr<Image> SimImageCodec::imageWithData(const std::string& data) {
    std::istringstream in(data);
    std::string tag;
    int w = 0;
    int h = 0;
    // Exactly one newline must follow the height, so that the read position is then the first
    // pixel byte.
    if (!(in >> tag >> w >> h) || tag != "SIMJPEG" || w <= 0 || h <= 0 || in.get() != '\n')
        return nullptr;
    const auto offset = static_cast<std::size_t>(in.tellg());
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    // Short data and trailing bytes are both refused.
    if (data.size() != offset + bytes)
        return nullptr;
    return Image::make(
        w, h,
        std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end()));
}

}  // namespace platform::sim
