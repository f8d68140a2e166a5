/*
 * Plays one display's wallpaper video over and over, driven by two timed processes. At the end of
 * a pass playerItemDidReachEnd() either moves through the playlist or rewinds the current item,
 * while autoCycleCheck() polls the time left and fades a black overlay in and out. Setting changes
 * arrive as tagged notifications in updateRenferences(). timePoint_ marks the start of the
 * auto-change interval, and self_ lets delayed work see whether the object still exists. After
 * willExitApp() player_ is null, and the tests for that keep later calls from playing anything.
 */
#include "core/wallpaper/MainVideoView.h"

#include <algorithm>
#include <cmath>

#include "core/common/Notifications.h"
#include "core/settings/ChangeTags.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/QuenAnimator.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {

constexpr char kAutoCycleCheck[] = "autoCycleCheck";
// Fade: the check period, how close to the end the fade starts, how long
// before the end the picture is black, and how long black is held.
constexpr double kCheckInterval = 0.5;
// Must stay well above kCheckInterval, or a check could miss the window. At normal speed the first
// check inside it finds roughly 1.5 to 2 s left.
constexpr double kFadeWindow = 2.0;
constexpr double kBlackBeforeEnd = 0.1;
constexpr double kBlackHold = 0.2;
constexpr double kRecheckAfterEnd = 1.0;
// Players accept speeds up to 100x; beyond that the narrowing to a float
// rate would not even be defined.
constexpr double kMaxPlaybackSpeed = 100.0;

// Whole seconds, with the fraction cut off: 10.9 becomes 10. timePoint_ and the elapsed time are
// both counted this way.
std::int64_t wholeSecondsNow() {
    return static_cast<std::int64_t>(std::trunc(platform::now()));
}

PreferencesModel& preferences() {
    return PreferencesModel::sharedInstance();
}

// Only the shuffled mode has its own list. The repeat mode uses the ordinary one too, which
// matters when the user steps through the videos by hand.
const PreferencesModel::StringList& playlistForMode(const PreferencesModel& prefs) {
    return prefs.playlistMode() == PlaylistMode::shuffled ? prefs.shufflePlaylistArray()
                                                          : prefs.playlistArray();
}

// Position of name in list, or -1.
std::ptrdiff_t indexOf(const PreferencesModel::StringList& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : it - list.begin();
}

// Refuses NaN, infinity, zero and negative sizes.
bool isPositiveFinite(double v) {
    return std::isfinite(v) && v > 0;
}

}  // namespace

// self_ holds the only strong reference to the pointer. Delayed work keeps a weak one, which
// expires when this object is destroyed.
MainVideoView::MainVideoView(const platform::Rect& frame, std::string screenId)
    : screenId_(std::move(screenId)),
      view_(platform::current().windowServer().makeView(frame)),
      self_(std::make_shared<MainVideoView*>(this)) {
    timePoint_ = wholeSecondsNow();
    configureView();
    configureNotification();
    configureBackgroundColor();
}

// The observers and the waiting fade check capture a bare this, so both must be gone before the
// object is.
MainVideoView::~MainVideoView() {
    platform::defaultCenter().removeObserver(this);
    platform::mainRunLoop().cancelAllPerforms(this);
}

void MainVideoView::configureNotification() {
    platform::defaultCenter().addObserver(
        this, kPreferencesRefershNotification,
        [this](const platform::Notification& n) { updateRenferences(n); });
}

// Builds the overlay, the player and its layer in that order, then applies the settings. The calls
// at the end need player_ and playerLayer_ to be set already.
void MainVideoView::configureView() {
    shadowView()->setFrame(view_->bounds());
    view_->addSubview(shadowView());

    auto& prefs = preferences();
    const std::string path = prefs.localVideoPathWithScreenId(screenId_);
    auto& media = platform::current().media();
    player_ = media.makePlayer(path);
    player_->play();

    playerLayer_ = media.makePlayerLayer(player_);
    playerLayer_->setFrame(view_->bounds());
    view_->setPlayerLayer(playerLayer_);

    configurePlaybackSpeed();
    configureVideoAspectRatio();
    configureSingleVideo();
}

// Has to run again whenever the player gets a new item, because the end-of-pass observer is bound
// to one item.
void MainVideoView::configureSingleVideo() {
    if (player_) {
        // The player takes no action of its own at the end; playerItemDidReachEnd() decides
        // whether to rewind or to load another video.
        player_->setActionAtItemEnd(platform::ActionAtItemEnd::None);
        // Only the current item's end matters; an old item's registration
        // could otherwise match a new item made at the same address.
        auto& center = platform::defaultCenter();
        center.removeObserver(this, platform::kPlayerItemDidPlayToEndTimeNotification);
        if (auto item = player_->currentItem()) {
            center.addObserver(
                this, platform::kPlayerItemDidPlayToEndTimeNotification,
                [this](const platform::Notification& n) { playerItemDidReachEnd(n); },
                static_cast<const platform::PlayerItem*>(item.get()));
        }
    }
    if (preferences().videoFadeInOut())
        autoCycleCheck();
}

// The order matters little here, but all of it is needed: an observer or check left behind would
// still call into this object.
void MainVideoView::willExitApp() {
    // The layer holds the player too: both go, so the player really ends.
    view_->setPlayerLayer(nullptr);
    playerLayer_ = nullptr;
    player_ = nullptr;
    platform::defaultCenter().removeObserver(this);
    platform::mainRunLoop().cancelAllPerforms(this);
}

// ResizeAspect shows the whole picture and may leave bars; ResizeAspectFill covers the view and
// crops what sticks out.
void MainVideoView::configureVideoAspectRatio() {
    if (!playerLayer_)
        return;
    playerLayer_->setVideoGravity(preferences().aspectRatio()
                                      ? platform::VideoGravity::ResizeAspect
                                      : platform::VideoGravity::ResizeAspectFill);
}

// The background is taken from the colour model's textColor(), despite that name.
void MainVideoView::configureBackgroundColor() {
    const RgbaColor c = preferences().colorModel().textColor();
    view_->setLayerBackgroundColor(platform::Color{c.red, c.green, c.blue, c.alpha});
}

void MainVideoView::configurePlaybackSpeed() {
    if (!player_)
        return;
    // The cap comes before the narrowing to float: a setting of 250 plays at 100.
    const double speed = std::min(preferences().effectivePlaybackSpeed(), kMaxPlaybackSpeed);
    player_->setRate(static_cast<float>(speed));
}

// Runs at the end of each pass, so a video longer than the interval still plays to its end before
// any change.
void MainVideoView::playerItemDidReachEnd(const platform::Notification&) {
    auto& prefs = preferences();
    const std::int64_t elapsed = wholeSecondsNow() - timePoint_;
    // Strictly more than the interval: with 60 s and a start at 1000, a pass ending at 1060
    // repeats and one ending at 1061 moves on.
    const bool intervalPassed = elapsed > prefs.autoChangeSeconds();
    if (intervalPassed)
        timePoint_ = wholeSecondsNow();

    // The order of the tests matters: moveThroughPlaylist() stores and loads a new video, so it
    // may run only once the mode and the interval allow it.
    const bool changed = prefs.playlistMode() != PlaylistMode::repeatCurrent && intervalPassed &&
                         moveThroughPlaylist(true);
    // Also reached when the playlist is empty. After a change the new item starts by itself and
    // needs no rewind.
    if (!changed && player_) {
        if (auto item = player_->currentItem())
            item->seekToZero();
    }

    // A fade arms no further check, so this one starts the polling again for the next pass. It
    // reads the fade option when it runs, not now.
    std::weak_ptr<MainVideoView*> weak = self_;
    platform::mainRunLoop().postAfter(kRecheckAfterEnd, [weak] {
        if (auto self = weak.lock(); self && preferences().videoFadeInOut())
            (*self)->autoCycleCheck();
    });
}

void MainVideoView::autoCycleCheck() {
    // Without a player (after exit) there is nothing to fade, and no check
    // is armed again.
    if (!player_)
        return;
    // Stays empty while the duration or position is unknown or not finite; the check then just
    // polls again.
    std::optional<double> remaining;
    if (auto item = player_->currentItem()) {
        const auto duration = item->duration();
        const auto current = item->currentTime();
        if (duration && current && std::isfinite(*duration) && std::isfinite(*current))
            remaining = *duration - *current;
    }

    auto& runLoop = platform::mainRunLoop();
    if (!remaining || *remaining >= kFadeWindow) {
        // Several callers can start the check. Cancelling first keeps a single one waiting instead
        // of parallel chains.
        runLoop.cancelPerforms(this, kAutoCycleCheck);
        runLoop.performAfter(
            this, kAutoCycleCheck, kCheckInterval, [this] { autoCycleCheck(); },
            platform::RunLoopMode::Default);
        return;
    }

    // Black just before the end, then the next pass emerges from black.
    const double fade = std::max(0.0, *remaining - kBlackBeforeEnd);
    // The callbacks hold the overlay itself rather than this, so a fade can finish even after the
    // view object has gone. With 1.8 s left the fade takes 1.7 s, black holds for 0.2 s across the
    // end, and the picture returns over another 1.7 s.
    auto overlay = shadowView();
    QuenAnimator::animateWithDuration(
        fade, [overlay] { platform::animator(*overlay).setAlphaValue(1.0); },
        [overlay, fade] {
            platform::mainRunLoop().postAfter(kBlackHold, [overlay, fade] {
                QuenAnimator::animateWithDuration(
                    fade, [overlay] { platform::animator(*overlay).setAlphaValue(0.0); });
            });
        });
}

// The still frame is made at the view's size directly, as the player shows it.
platform::StillFrameOptions MainVideoView::stillFrameOptions(
    platform::Size presentationSize) const {
    platform::StillFrameOptions options;
    const platform::Rect bounds = view_->frame();
    options.fill = platform::StillFrameFill{presentationSize, {bounds.width, bounds.height}};
    return options;
}

// Gives no image when the frame is missing or the item reports no usable size.
std::shared_ptr<platform::Image> MainVideoView::stillFrameSized(
    const std::shared_ptr<platform::Image>& frame, platform::Size presentationSize) const {
    if (!frame || !isPositiveFinite(presentationSize.width) ||
        !isPositiveFinite(presentationSize.height))
        return nullptr;
    return frame;  // made at its size (stillFrameOptions)
}

std::shared_ptr<platform::Image> MainVideoView::screenshotForWindow() {
    if (!player_)
        return nullptr;
    auto item = player_->currentItem();
    if (!item)
        return nullptr;
    // With no known player time, the frame at 0 is taken.
    auto frame = platform::current().stillFrames().copyImageAtTime(
        item->path(), player_->currentTime().value_or(0),
        stillFrameOptions(item->presentationSize()));
    return stillFrameSized(frame, item->presentationSize());
}

void MainVideoView::screenshotForWindow(ImageCompletion completion) {
    auto item = player_ ? player_->currentItem() : nullptr;
    if (!item) {
        // Posted rather than called at once, so the caller never gets its completion before this
        // method returns.
        platform::mainRunLoop().post([completion = std::move(completion)] {
            if (completion)
                completion(nullptr);
        });
        return;
    }
    // The frame may arrive after the view has gone. The completion is still called then, with
    // nullptr, so a caller waiting for it is not left hanging. The captured item keeps its size
    // available until that time.
    std::weak_ptr<MainVideoView*> weak = self_;
    platform::current().stillFrames().generateImageAtTime(
        item->path(), player_->currentTime().value_or(0),
        stillFrameOptions(item->presentationSize()),
        [weak, item,
         completion = std::move(completion)](const std::shared_ptr<platform::Image>& frame) {
            auto self = weak.lock();
            auto image = self ? (*self)->stillFrameSized(frame, item->presentationSize()) : nullptr;
            if (completion)
                completion(std::move(image));
        });
}

// Applies just the setting that the tag names; other tags are ignored.
void MainVideoView::updateRenferences(const platform::Notification& notification) {
    const std::string& tag = notification.text;
    if (tag == change_tags::kAspectRatio) {
        configureVideoAspectRatio();
    } else if (tag == change_tags::kBackgroundColor) {
        configureBackgroundColor();
    } else if (tag == change_tags::kAutoChangeTime) {
        restartInterval();
    } else if (tag == change_tags::kPlaybackSpeed) {
        // A paused wallpaper stays paused; the new speed applies when it plays.
        if (player_ && player_->rate() != 0.0f)
            configurePlaybackSpeed();
    } else if (tag == change_tags::kVideoFadeInOut) {
        // Switching on starts the polling at once. Switching off drops the waiting check but does
        // not stop a fade already under way.
        if (preferences().videoFadeInOut())
            autoCycleCheck();
        else
            platform::mainRunLoop().cancelPerforms(this, kAutoCycleCheck);
    }
}

// Only the size of rect is used; the view sits at the origin of its window.
void MainVideoView::refreshViewsFrame(const platform::Rect& rect) {
    view_->setFrame({0, 0, rect.width, rect.height});
    const platform::Rect bounds = view_->bounds();
    if (playerLayer_)
        playerLayer_->setFrame(bounds);
    // The overlay follows, so a fade still covers a display that grew.
    if (shadowView_)
        shadowView_->setFrame(bounds);
}

void MainVideoView::willHideOrShow(bool hide) {
    if (!player_)
        return;
    if (hide) {
        player_->pause();
    } else {
        // Speed is applied after play(), so that the user's rate is the one that stands.
        player_->play();
        configurePlaybackSpeed();
    }
}

void MainVideoView::refreshVideoMuted(bool muted) {
    if (player_)
        player_->setMuted(muted);
}

void MainVideoView::refreshVideoVolume(std::int64_t level) {
    // Clamped first, then scaled to 0 to 1: 35 gives 0.35 and 150 gives 1.
    if (player_)
        player_->setVolume(static_cast<float>(std::clamp<std::int64_t>(level, 0, 100)) / 100.0f);
}

void MainVideoView::refreshVideoPause(bool pause) {
    willHideOrShow(pause);
}

// The item is replaced before configureSingleVideo(), which observes whatever item is current.
// Restarting the interval gives the new video its full time.
void MainVideoView::refreshVideoPath(const std::string& path) {
    restartInterval();
    if (player_) {
        auto item =
            platform::current().media().makePlayerItem(preferences().localVideoPathWithPath(path));
        player_->replaceCurrentItem(std::move(item));
    }
    configureSingleVideo();
    changeDesktopWallpaper();
}

void MainVideoView::changeDesktopWallpaper() {
    if (preferences().changeDesktopWallpaper())
        platform::defaultCenter().post(kNotificationReloadDesktopWallpaper);
}

bool MainVideoView::moveThroughPlaylist(bool next) {
    auto& prefs = preferences();
    // The ordinary playlist is tested even in shuffled mode: when it is empty, the shuffled list
    // is not used.
    if (prefs.playlistArray().empty())
        return false;
    const auto& list = playlistForMode(prefs);
    if (list.empty())
        return false;
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    // The lists are searched by file name, so the folder part of the stored path is cut off first.
    const auto i =
        indexOf(list, platform::lastPathComponent(prefs.getVideoPathWithScreenId(screenId_)));
    // Wraps at both ends: of three entries, next after index 2 is 0 and previous before 0 is 2. A
    // video not in the list (-1) leads to the first entry for next and the last for previous.
    std::ptrdiff_t target = 0;
    if (next)
        target = (i >= 0 && i < n) ? (i + 1) % n : 0;
    else
        target = (i > 0 && i < n) ? i - 1 : n - 1;
    // A copy, so the name stays valid whatever the update does to the list. The path is stored
    // before loading, since the next step looks up its position from it.
    const std::string entry = list[static_cast<std::size_t>(target)];
    prefs.updateVideoPath(entry, screenId_);
    refreshVideoPath(entry);
    return true;
}

// Works in every playlist mode and ignores the interval. With nothing to move to, the current
// video starts over.
void MainVideoView::playNextVideo(bool next) {
    restartInterval();
    if (moveThroughPlaylist(next))
        return;
    if (player_) {
        if (auto item = player_->currentItem())
            item->seekToZero();
    }
}

// Showing resumes a paused video; ending does not pause it again, which is left to the caller.
void MainVideoView::refreshWindowShowScreensaver(bool show) {
    if (show)
        refreshVideoPause(false);
}

// Starts fully transparent, so the overlay is invisible until a fade raises its alpha.
const std::shared_ptr<platform::View>& MainVideoView::shadowView() {
    if (!shadowView_) {
        shadowView_ = platform::current().windowServer().makeView(view_->bounds());
        shadowView_->setAlphaValue(0);
        shadowView_->setLayerBackgroundColor(platform::Color::black());
    }
    return shadowView_;
}

void MainVideoView::restartInterval() {
    timePoint_ = wholeSecondsNow();
}

}  // namespace parvonel
