/*
 * Runs the program from launch to exit by turning timer ticks, notifications and application
 * callbacks into calls on a small set of shared handlers. Start-up follows a fixed sequence that
 * sets up the status item and wallpaper windows, subscribes to three notification centers and
 * starts a loop that re-arms itself. The handlers read the shared preferences when they run and
 * push the result to the windows, so a temporary mute needs no saved copy to undo. Timers and
 * observers hold a raw pointer to the delegate, so both are cancelled before it is gone.
 */
#include "core/app/AppDelegate.h"

#include <cmath>

#include "core/breaks/BreakRemindModel.h"
#include "core/common/LibraryServices.h"
#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/ChangeTags.h"
#include "core/settings/PreferencesModel.h"
#include "core/settings/StaleTemporaryFiles.h"
#include "core/wallpaper/MainWindow.h"
#include "core/windows/StatusItemViewController.h"
#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace parvonel {

namespace {
constexpr double kMainLoopInterval = 1.5;
constexpr std::int64_t kWebSettingRefetchSeconds = 43'200;

// Rounds down, so 1000.9 becomes 1000 and a difference between two readings can be off by just
// under a second.
std::int64_t wholeSecondsNow() {
    return static_cast<std::int64_t>(std::floor(platform::now()));
}
}  // namespace

AppDelegate::AppDelegate() = default;

// Queued work and observer callbacks capture a raw this, so both are dropped here. The
// application's delegate is cleared only if it is still this object, which leaves a successor
// already installed in place.
AppDelegate::~AppDelegate() {
    removeObservers();
    platform::mainRunLoop().cancelAllPerforms(this);
    auto& application = platform::current().application();
    if (application.delegate() == this)
        application.setDelegate(nullptr);
}

// Registers the work with this object as owner, which is what lets the destructor's
// cancelAllPerforms find and drop it.
void AppDelegate::afterDelay(double seconds, std::function<void()> work) {
    platform::mainRunLoop().performAfter(this, "afterDelay", seconds, std::move(work),
                                         platform::RunLoopMode::Common);
}

// --- Life cycle ---

void AppDelegate::applicationDidFinishLaunching() {
    removeStaleTemporaryFiles();
    auto& settings = PreferencesModel::sharedInstance();
    // Must be set before the first autoCycleCheck below. Left at 0, the elapsed time would look
    // far longer than twelve hours and the loop would fetch again right after the launch fetch.
    lastUpdateWebSetting_ = wholeSecondsNow();
    startCatalog();
    updateWebSetting();
    // Every launch begins a fresh work period.
    BreakRemindModel::sharedInstance().updateInitialTime();
    statusItem().setMenu(subMenu());
    updateShowDockIcon();
    // Runs the first pass at once and arms the next, so this one call starts the loop; a second
    // call would start a second, parallel chain.
    autoCycleCheck();
    // Has to come before the mute and pause calls below: they walk windows_, which this fills, and
    // would do nothing on an empty list.
    reloadWindow();
    updateUseHotkeys();
    configureNotification();
    willUpdateAllDesktopWallpaper();
    didRefreshVideMute(settings.isVideoMute());
    if (settings.isVideoPause())
        updateVideoPlayStatus(true);
    // Below 13 the login helper is enabled again at every launch.
    if (!platform::current().systemVersion().atLeast(13) && settings.openWhenLogin())
        settings.updateLaunchOnLogin(true);
    afterDelay(2.0, [this] { showAlertWindow(false); });
}

void AppDelegate::startCatalog() {
    libraryServices().commInit();
}

void AppDelegate::updateWebSetting() {
    libraryServices().updateWebSetting();
}

// A true flag shows the hint without asking whether it is due. When the hint is not due, the early
// return also skips the gallery that would have followed it.
void AppDelegate::showAlertWindow(bool flag) {
    if (!flag && !QorinCommon::shouldShowViewType(QorinCommon::kStatusHintView))
        return;
    auto popover = StatusItemViewController::remindAlertPopover([this] {
        if (statusItem_)
            statusItem_->performClick();
    });
    popover->showRelativeToRect(statusButtonRect(), statusItem_.get(), platform::RectEdge::MaxY);
    // Armed when the hint appears, so the gallery opens whether or not the hint was clicked.
    afterDelay(2.0, [this] { goPopularWindowController(); });
}

void AppDelegate::configureNotification() {
    auto& center = platform::defaultCenter();
    // Adapts a handler without parameters to the observer signature and drops the notification.
    // The two observers registered directly below need its content: the closing window in one, the
    // settings tag in the other.
    auto on = [this](platform::NotificationCenter& c, const char* name,
                     void (AppDelegate::*handler)()) {
        c.addObserver(this, name,
                      [this, handler](const platform::Notification&) { (this->*handler)(); });
    };
    center.addObserver(this, platform::kWindowWillCloseNotification,
                       [this](const platform::Notification& n) { subWindowWillClose(n); });
    center.addObserver(this, kPreferencesRefershNotification,
                       [this](const platform::Notification& n) { updateRenferences(n); });
    on(center, kQorinShowVolumWindow, &AppDelegate::updateVideoMuteState);
    on(center, kQorinShowExclusiveWindowController, &AppDelegate::goExclusiveWindowController);
    on(center, kKovraNotificationPauseResume, &AppDelegate::pauseOrResumeAction);
    on(center, kQorinWebPreferenceRefeshed, &AppDelegate::updateStatueMenu);
    on(center, kKovraNotificationMute, &AppDelegate::muteOrNotAction);
    on(center, kKovraNotificationNextVideo, &AppDelegate::playNextVideoAction);
    on(center, kKovraNotificationLastVideo, &AppDelegate::playLastVideoAction);
    on(center, kKovraNotificationHideDesktopIcon, &AppDelegate::hideDesktopIconsAction);
    on(center, kNotificationReloadDesktopWallpaper, &AppDelegate::willUpdateAllDesktopWallpaper);
    on(center, kKovraNotificationInappScreensaver, &AppDelegate::showScreenSaverAction);
    on(center, kStartBreakRemindNotification, &AppDelegate::startHaveABreak);
    on(center, kScreenRemindAlertDidFinished, &AppDelegate::breakDidFinished);

    auto& workspace = platform::current().workspaceCenter();
    on(workspace, platform::kWorkspaceActiveSpaceDidChangeNotification,
       &AppDelegate::didSwipeDesktop);
    on(workspace, platform::kWorkspaceDidWakeNotification, &AppDelegate::sleepUpAction);
    on(workspace, platform::kWorkspaceWillPowerOffNotification, &AppDelegate::screenLockedAction);

    // Locking and the screensaver share one pair of handlers. If both report in turn, the repeat
    // does no harm to the sound state, because the handlers set mute to a value instead of
    // toggling it.
    auto& distributed = platform::current().distributedCenter();
    on(distributed, platform::kScreenIsLockedNotification, &AppDelegate::screenLockedAction);
    on(distributed, platform::kScreenIsUnlockedNotification, &AppDelegate::screenUnLockedAction);
    on(distributed, platform::kScreensaverDidStartNotification, &AppDelegate::screenLockedAction);
    on(distributed, platform::kScreensaverDidStopNotification, &AppDelegate::screenUnLockedAction);
}

// Reached from applicationWillTerminate and again from the destructor, by which time the platform
// may already be gone; the check covers that case.
void AppDelegate::removeObservers() {
    if (!platform::hasCurrent())
        return;
    platform::current().defaultCenter().removeObserver(this);
    platform::current().workspaceCenter().removeObserver(this);
    platform::current().distributedCenter().removeObserver(this);
}

// Mutes the windows but leaves the mute setting alone, so unlocking can restore the user's choice
// from it. The desktop picture is refreshed directly here, not through the debounced request.
void AppDelegate::screenLockedAction() {
    didRefreshVideMute(true);
    if (PreferencesModel::sharedInstance().changeDesktopWallpaper()) {
        reloadWindow();
        didUpdateDesktopWallpaper();
    }
}

void AppDelegate::screenUnLockedAction() {
    didRefreshVideMute(PreferencesModel::sharedInstance().isVideoMute());
}

// Restores the sound first, then pauses and resumes the players. A user who had paused the video
// gets no restart.
void AppDelegate::sleepUpAction() {
    screenUnLockedAction();
    if (!PreferencesModel::sharedInstance().isVideoPause()) {
        updateVideoPlayStatus(true);
        // The players are restarted a moment after wake.
        afterDelay(1.0, [this] { updateVideoPlayStatus(false); });
    }
}

void AppDelegate::didSwipeDesktop() {
    willUpdateAllDesktopWallpaper();
    if (!platform::current().systemVersion().atLeast(16, 0))
        return;
    auto& settings = PreferencesModel::sharedInstance();
    // The pause and immediate resume restart the players. They are skipped if the user paused or
    // one of these automatic rules is on, since the closing resume could start a video that was
    // meant to stay stopped.
    if (!settings.isVideoPause() && !settings.autoModeControl() &&
        !settings.pauseVideoWhenFullScreen() && !settings.pauseVideoWhenNoCharged()) {
        updateVideoPlayStatus(true);
        updateVideoPlayStatus(false);
    }
}

// A newly connected display gets a new window in reloadWindow, and that window knows nothing of
// the current sound or pause state, so both are applied again afterwards.
void AppDelegate::applicationDidChangeScreenParameters() {
    auto& settings = PreferencesModel::sharedInstance();
    reloadWindow();
    didRefreshVideMute(settings.isVideoMute());
    if (settings.isVideoPause())
        updateVideoPlayStatus(true);
}

// The parameter is ignored, so the reaction is the same with or without visible windows: the
// gallery if the Dock icon is shown, otherwise a click on the status item.
bool AppDelegate::applicationShouldHandleReopen(bool) {
    if (PreferencesModel::sharedInstance().showAppIcon())
        goPopularWindowController();
    else
        statusItem().performClick();
    return true;
}

std::shared_ptr<platform::Menu> AppDelegate::applicationDockMenu() {
    return subMenu();
}

// Exclusive leaves the switch and shares the final return, which gives the function a result on
// every path.
WindowControllerSlot& AppDelegate::slotToHold(WindowSlot slot) {
    switch (slot) {
        case WindowSlot::Popular:
            return popularWindowController;
        case WindowSlot::Preference:
            return preferenceWindowController;
        case WindowSlot::Developer:
            return developerWindowController;
        case WindowSlot::Screensave:
            return screensaveWindowControllr;
        case WindowSlot::BreakRemind:
            return breakRemindWindowController;
        case WindowSlot::Exclusive:
            break;
    }
    return exclusiveWindowController;
}

// The cast reuses the switch above instead of repeating it; slotToHold changes nothing, and the
// caller receives the slot as const.
const WindowControllerSlot& AppDelegate::windowControllerSlot(WindowSlot slot) const {
    return const_cast<AppDelegate*>(this)->slotToHold(slot);
}

// Matches the closing window to a slot by address. A window that no slot owns falls through the
// loop without effect.
void AppDelegate::subWindowWillClose(const platform::Notification& notification) {
    const void* window = notification.object;
    WindowControllerSlot* slots[] = {&popularWindowController,     &preferenceWindowController,
                                     &screensaveWindowControllr,   &developerWindowController,
                                     &breakRemindWindowController, &exclusiveWindowController};
    for (WindowControllerSlot* slot : slots) {
        if (!slot->ownsWindow(window))
            continue;
        // These two slots are told of the close before release, while they still hold their
        // controller.
        if (slot == &popularWindowController || slot == &exclusiveWindowController)
            slot->clickClosed();
        slot->release();
        return;
    }
}

void AppDelegate::autoCycleCheck() {
    std::int64_t now = wholeSecondsNow();
    // The comparison is strict: after a request at second 1000, the next goes out at 44,201 at the
    // earliest, not at 44,200. The time of the request is stored, not of its success, so a failed
    // fetch also waits the full interval.
    if (now - lastUpdateWebSetting_ > kWebSettingRefetchSeconds) {
        updateWebSetting();
        lastUpdateWebSetting_ = now;
    }
    checkAutoPauseVideoAction();
    // Armed last, so the 1.5 seconds count from the end of this pass and two passes cannot
    // overlap.
    afterDelay(kMainLoopInterval, [this] { autoCycleCheck(); });
}

// Routes a settings change by the tag in the notification text; a tag not listed here is ignored.
void AppDelegate::updateRenferences(const platform::Notification& notification) {
    const std::string& tag = notification.text;
    auto& settings = PreferencesModel::sharedInstance();
    // Volume shares the mute branch because didRefreshVideMute also pushes the volume level to
    // each window.
    if (tag == change_tags::kVideoMuted || tag == change_tags::kVolumeLevel) {
        didRefreshVideMute(settings.isVideoMute());
    } else if (tag == change_tags::kAutoControl) {
        // Resumes only when neither the user's pause nor any of these rules could still want the
        // video stopped; otherwise the play state is left as it is.
        if (!settings.isVideoPause() && !settings.autoModeControl() &&
            !settings.pauseVideoWhenFullScreen() && !settings.pauseVideoWhenNoCharged() &&
            !settings.pauseVideoWhenIdleTime())
            updateVideoPlayStatus(false);
    } else if (tag == change_tags::kVideoPath) {
        // The setting counts displays from 1. With three displays, 2 refreshes only position 1,
        // while 0 or 4 is out of range and refreshes all three.
        std::int64_t n = settings.displaysType();
        auto count = static_cast<std::int64_t>(platform::current().screens().screens().size());
        if (n >= 1 && n <= count) {
            refreshCurrentWindowVideo(static_cast<std::size_t>(n - 1));
        } else {
            for (std::int64_t i = 0; i < count; ++i)
                refreshCurrentWindowVideo(static_cast<std::size_t>(i));
        }
    } else if (tag == change_tags::kHotkeys) {
        updateUseHotkeys();
    } else if (tag == change_tags::kChangeDesktopWallpaper) {
        reloadWindow();
        willUpdateAllDesktopWallpaper();
    } else if (tag == change_tags::kShowAppIcon) {
        updateShowDockIcon();
    }
}

void AppDelegate::updateShowDockIcon() {
    auto& application = platform::current().application();
    if (PreferencesModel::sharedInstance().showAppIcon()) {
        application.setActivationPolicy(platform::ActivationPolicy::Regular);
    } else {
        application.setActivationPolicy(platform::ActivationPolicy::Accessory);
        application.activateIgnoringOtherApps(true);
    }
}

void AppDelegate::rateAppInStore() {
    QorinCommon::rateApp();
}

void AppDelegate::applicationWillTerminate() {
    popularWindowController.release();
    preferenceWindowController.release();
    developerWindowController.release();
    screensaveWindowControllr.release();
    breakRemindWindowController.release();
    exclusiveWindowController.release();
    // The windows are told to exit but stay in the list. Pending saves come after this, so
    // preference changes made during tear-down are still written.
    for (auto& window : windows_)
        window->willExitApp();
    removeObservers();
    // A change whose debounced save is still waiting is written now.
    PreferencesModel::sharedInstance().savePendingPreferences();
    BreakRemindModel::sharedInstance().savePendingRemindInfo();
    platform::log("App will terminate...");
}

}  // namespace parvonel
