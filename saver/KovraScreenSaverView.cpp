/*
 * Runs the video of the screen saver from start to stop and keeps the user's choices in the
 * module's defaults. Starting builds the player, its layer and a frame refresh that repeats each
 * second; the player's end handler then leads to the end-of-pass rule, which loops the item or
 * picks another video. The sheet's actions write to the same defaults, which the rule reads afresh
 * at every pass, so a new play mode counts from the next end of pass.
 */
#include "saver/KovraScreenSaverView.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "saver/VideoFolder.h"

namespace kovra {

namespace {
std::size_t skipBlanks(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}
}  // namespace

// One sign and any zeros are passed over before the deciding character, so "007" and "-1" are
// true, while "0", "000" and "no" are false.
bool flagValue(const std::string& text) {
    std::size_t i = skipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

long long integerValue(const std::string& text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The check comes before the multiplication: a value of at most 2^53 times ten plus nine
        // is about 9e16, far inside long long, so the sum can't overflow.
        if (value > (1LL << 53))
            break;  // any larger number means the same to every caller
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

KovraScreenSaverView::KovraScreenSaverView(SaverHost& host, const Rect& frame, bool isPreview)
    : ScreenSaverView(host, frame, isPreview),
      defaults_(
          ScreenSaverDefaults::defaultsForModuleWithName(host.defaultsFolder(), kModuleName)) {
    const bool anyMissing = !defaults_->stringForKey(kVideoPathString) ||
                            !defaults_->stringForKey(kPlayModelString) ||
                            !defaults_->stringForKey(kMuteString);
    // Registered values stay in memory and answer only for keys without a stored one, so
    // registering all three does not hide a choice the user has saved.
    if (anyMissing)
        defaults_->registerDefaults(
            {{kVideoPathString, kDefaultVideoPath}, {kPlayModelString, "0"}, {kMuteString, "0"}});
    setAnimationTimeInterval(1.0 / 30.0);
}

std::string KovraScreenSaverView::stringValue(const char* key) {
    return defaults_->stringForKey(key).value_or("");
}

std::string KovraScreenSaverView::currentVideoPath() {
    return resolvePath(stringValue(kVideoPathString), host().moduleFolder());
}

void KovraScreenSaverView::configureViews() {
    hasPlayedList_.clear();
    // A later set-up reuses the view of the first; only the player and its
    // layer go at a clean-up.
    if (!playerView_)
        playerView_ = host().makePlayerView(bounds());
    const std::string path = currentVideoPath();
    hasPlayedList_.push_back(path);
    player_ = host().makePlayer(path);
    player_->play();
    // With the stored file gone, the end-of-pass rule is applied at once to find another video in
    // the same folder; there is no ended item to rewind.
    if (!host().fileExists(path))
        playerItemDidReachEnd(std::nullopt);
    player_->setMuted(flagValue(stringValue(kMuteString)));
    playerLayer_ = host().makePlayerLayer(*player_, *playerView_, playerView_->bounds());
    autoUpdateVideoFrame();
    // The host's stop (a signal, or its window gone) reaches stopAnimation.
    observeEndOfItem();
}

void KovraScreenSaverView::observeEndOfItem() {
    player_->setEndHandler([this](SaverPlayer::ItemId item) { playerItemDidReachEnd(item); });
}

void KovraScreenSaverView::autoUpdateVideoFrame() {
    if (!player_ || !playerView_)
        return;
    playerView_->setFrame(bounds());
    if (playerLayer_)
        playerLayer_->setFrame(playerView_->bounds());
    // Each run books the next one a second later, which lets the picture follow a change of the
    // view's size.
    frameRefresh_ = host().scheduleAfter(1.0, [this] { autoUpdateVideoFrame(); });
}

void KovraScreenSaverView::playerItemDidReachEnd(std::optional<SaverPlayer::ItemId> endedItem) {
    const std::string path = currentVideoPath();
    const auto seekEndedItem = [&] {
        if (endedItem && player_)
            player_->seekToZero(*endedItem);
    };
    // Mode 0 loops the same video, but only while its file exists; otherwise the choice below is
    // made in this mode too.
    if (integerValue(stringValue(kPlayModelString)) == 0 && host().fileExists(path)) {
        seekEndedItem();
        return;
    }
    const std::string folder = folderOfPath(path);
    const auto videos = videosOfFolder(folder, host().contentsOfFolder(folder));
    if (videos.empty()) {
        seekEndedItem();
        return;
    }
    std::vector<std::string> candidates;
    for (const auto& video : videos)
        if (std::find(hasPlayedList_.begin(), hasPlayedList_.end(), video) == hasPlayedList_.end())
            candidates.push_back(video);
    // When all have played, a new round starts with the full list, so the video that just ended
    // may come up again. With a, b and c in the folder and a and b played, only c is left; the
    // pass after c chooses among all three.
    if (candidates.empty()) {
        hasPlayedList_.clear();
        candidates = videos;
    }
    const std::string pick = candidates[host().random32() % candidates.size()];
    hasPlayedList_.push_back(pick);
    if (player_) {
        player_->replaceCurrentItem(pick);
        observeEndOfItem();
    }
    // Storing the pick makes it the current path, so the next pass looks in its folder and the
    // next start begins with it.
    defaults_->setString(pick, kVideoPathString);
    defaults_->synchronize();
}

void KovraScreenSaverView::startAnimation() {
    ScreenSaverView::startAnimation();
    // A second start without a stop between keeps the running player and the list of played
    // videos.
    if (!player_)
        configureViews();
}

void KovraScreenSaverView::stopAnimation() {
    ScreenSaverView::stopAnimation();
    cleanupPlayer();
}

// May run more than once, as both the stop and the destructor call it. The handler captures this
// view and is removed before the player goes, and the layer goes before the player it shows.
void KovraScreenSaverView::cleanupPlayer() {
    if (player_) {
        player_->pause();
        player_->replaceCurrentItem(std::nullopt);
        player_->setEndHandler(nullptr);
    }
    playerLayer_.reset();
    player_.reset();
    frameRefresh_.reset();
}

KovraScreenSaverView::~KovraScreenSaverView() {
    // Members are destroyed in reverse order of declaration, which would take the view before the
    // layer that lies in it; here the layer goes first.
    cleanupPlayer();
}

void KovraScreenSaverView::drawRect(const Rect& rect) {
    ScreenSaverView::drawRect(rect);
}

void KovraScreenSaverView::animateOneFrame() {
    // The player draws by itself.
}

ConfigureSheet* KovraScreenSaverView::configureSheet() {
    // A loaded sheet is kept and reused, while a failed load is tried again at the next call.
    if (!settingWindow_) {
        settingWindow_ = host().loadConfigureSheet(*this);
        if (!settingWindow_) {
            host().log("Failed to load configure sheet.");
            host().beep();
        }
    }
    if (!settingWindow_)
        return nullptr;
    const auto mode = defaults_->stringForKey(kPlayModelString).value_or("0");
    settingWindow_->selectPlayModeIndex(static_cast<int>(integerValue(mode)));
    if (const auto mute = defaults_->stringForKey(kMuteString))
        settingWindow_->setVideoMuteState(flagValue(*mute) ? 1 : 0);
    return settingWindow_.get();
}

void KovraScreenSaverView::cancelButtonAction(ConfigureSheet& sender) {
    host().endSheet(sender);
}

void KovraScreenSaverView::confirmButtonAction(ConfigureSheet& sender) {
    defaults_->setString(std::to_string(sender.selectedPlayModeIndex()), kPlayModelString);
    defaults_->synchronize();
    host().endSheet(sender);
}

void KovraScreenSaverView::importDefaultVideo(ConfigureSheet&) {
    const std::string folder = host().documentsFolder();
    host().openFolder(folder);
    // The file need not exist: the rule applied below then picks from the other videos of that
    // folder and stores its pick instead.
    defaults_->setString(joinPath(folder, "1.mp4"), kVideoPathString);
    defaults_->synchronize();
    playerItemDidReachEnd(std::nullopt);
}

// The mute state takes effect and is saved at the click, while the play mode waits for the confirm
// button.
void KovraScreenSaverView::videoMuteButtonAction(ConfigureSheet& sender) {
    const int state = sender.videoMuteState();
    if (player_)
        player_->setMuted(state != 0);
    defaults_->setString(std::to_string(state), kMuteString);
    defaults_->synchronize();
}

}  // namespace kovra
