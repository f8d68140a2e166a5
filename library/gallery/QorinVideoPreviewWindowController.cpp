/*
 * Plays one clip at a time, in a loop, in a view behind the window's content, with a label that
 * follows the player's loading state. The player is not a member: it is reached through the view's
 * layer, made by the first updateWithUrl and reused after that by swapping its item.
 * willCloseWindow pauses and stops observing, and the next updateWithUrl starts both again.
 */
#include "library/gallery/QorinVideoPreviewWindowController.h"

#include "platform/Platform.h"

namespace parvonel {

namespace {
constexpr char kLoadingLabel[] = "loadingTextField";
constexpr char kDockImage[] = "dockImageView";
constexpr char kDockPicture[] = "preview_dock.png";
constexpr double kLabelPoints = 16;
constexpr double kFullScreenLabelPoints = 24;
}  // namespace

QorinVideoPreviewWindowController::QorinVideoPreviewWindowController()
    : QorinBaseWindowController("QorinVideoPreviewWindowController") {
    // Builds the view at once, because updateWithUrl relies on playerView_ being there.
    configrueView();
}

QorinVideoPreviewWindowController::~QorinVideoPreviewWindowController() {
    platform::defaultCenter().removeObserver(this);
    // The player is shared and may outlive this object, so its callback, which captures this, has
    // to be removed.
    if (auto p = player())
        p->removeTimeControlStatusObserver(this);
}

std::shared_ptr<platform::Player> QorinVideoPreviewWindowController::player() const {
    // Null until the first updateWithUrl has given the view a layer; callers test for that.
    auto layer = playerView_ ? playerView_->playerLayer() : nullptr;
    return layer ? layer->player() : nullptr;
}

bool QorinVideoPreviewWindowController::isLoadingShown() {
    return !view().isHidden(kLoadingLabel);
}

void QorinVideoPreviewWindowController::configrueView() {
    auto* w = window();
    w->setStandardButtonHidden(platform::WindowButton::Zoom, true);
    w->setStandardButtonHidden(platform::WindowButton::Miniaturize, true);
    const platform::Rect frame = w->frame();
    playerView_ = platform::current().windowServer().makeView({0, 0, frame.width, frame.height});
    playerView_->setLayerBackgroundColor(platform::Color{0, 0, 0, 1});
    w->setBackgroundView(playerView_);
    auto& v = view();
    const auto dock = platform::current().mainBundle().pathForResource(kDockPicture, "");
    // Falls back to the bare file name when the bundle has no such picture.
    v.setImage(kDockImage, dock ? dock->string() : kDockPicture);
    v.setText(kLoadingLabel, platform::localized("Loading..."));
    v.setFont(kLoadingLabel, kLabelPoints, true);
}

void QorinVideoPreviewWindowController::updateVisibleScreen() {
    const auto screens = platform::current().screens().screens();
    if (!screens.empty())
        window()->setFrame(screens.front().visibleFrame, true);  // the video follows
    view().setHidden(kDockImage, true);
    view().setFont(kLoadingLabel, kFullScreenLabelPoints, true);
}

void QorinVideoPreviewWindowController::updateWithUrl(const std::string& url) {
    auto& center = platform::defaultCenter();
    // The registration is tied to the old item, so it is removed before that item is replaced.
    center.removeObserver(this, platform::kPlayerItemDidPlayToEndTimeNotification);
    auto current = player();
    if (current)
        current->pause();
    // Shown for every new address; timeControlStatusChanged hides it once playback really starts.
    view().setHidden(kLoadingLabel, false);
    url_ = url;
    auto& media = platform::current().media();
    // Reusing the player keeps its layer and status observer, so that observer is added only once
    // per player.
    if (current) {
        current->replaceCurrentItem(media.makePlayerItem(url_));
    } else {
        current = media.makePlayer(url_);
        auto layer = media.makePlayerLayer(current);
        if (layer)
            layer->setFrame(playerView_->bounds());
        playerView_->setPlayerLayer(layer);
        current->addTimeControlStatusObserver(this, [this] { timeControlStatusChanged(); });
    }
    if (auto layer = playerView_->playerLayer())
        layer->setVideoGravity(platform::VideoGravity::ResizeAspectFill);
    // The player takes no action of its own at the end; playerItemDidReachEnd seeks back to the
    // start, which makes the loop.
    current->setActionAtItemEnd(platform::ActionAtItemEnd::None);
    // Only the current item's end: an old item made at the same address may still end.
    if (auto item = current->currentItem()) {
        center.addObserver(
            this, platform::kPlayerItemDidPlayToEndTimeNotification,
            [this](const platform::Notification& n) {
                playerItemDidReachEnd(static_cast<const platform::PlayerItem*>(n.object));
            },
            static_cast<const platform::PlayerItem*>(item.get()));
    }
    // Started last, so that both observers are in place before playback can report anything.
    current->play();
}

void QorinVideoPreviewWindowController::willCloseWindow() {
    // Ends the loop's notification only; the status observer stays with the player, which is kept
    // for the next address.
    platform::defaultCenter().removeObserver(this);
    if (auto p = player())
        p->pause();
}

void QorinVideoPreviewWindowController::timeControlStatusChanged() {
    auto p = player();
    if (!p)
        return;
    switch (p->timeControlStatus()) {
        case platform::TimeControlStatus::Playing:
            view().setHidden(kLoadingLabel, true);
            break;
        case platform::TimeControlStatus::WaitingToPlayAtSpecifiedRate:
            view().setHidden(kLoadingLabel, false);
            break;
        // A pause says nothing about loading, so the label stays as it was.
        case platform::TimeControlStatus::Paused:
            break;
    }
}

void QorinVideoPreviewWindowController::playerItemDidReachEnd(const platform::PlayerItem* item) {
    auto p = player();
    auto current = p ? p->currentItem() : nullptr;
    // The pointer is only compared, never followed, so a late notification from a replaced item
    // cannot rewind the new one.
    if (current && current.get() == item)
        current->seekToZero();
}

}  // namespace parvonel
