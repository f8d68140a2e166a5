#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/app/WindowControllerSlot.h"
#include "core/hotkeys/Hotkey.h"
#include "platform/Application.h"
#include "platform/EventMonitors.h"
#include "platform/Menu.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusItem.h"

namespace parvonel {

class MainWindow;
struct DesktopWallpaperRefresh;

// The root object of the program: start-up, the 1.5-second main loop, system
// events, the settings-change router, the status item and menu, display
// control, the Dock-icon policy and tear-down. One instance, main thread only.
//
// Operations of other areas live in their own files:
//   AppDelegate.cpp            life cycle, observers, main loop, system events
//   AppDelegateDisplays.cpp    windows per display, sound, pause, next/previous
//   AppDelegateStatusMenu.cpp  status item, menu and window openers
//   AppDelegatePauseRules.cpp      pause rules
//   AppDelegateDesktopPicture.cpp  desktop pictures
//   AppDelegateHotkeys.cpp         global hot keys
//   AppDelegateScreensaver.cpp     in-app screensaver
class AppDelegate : public platform::ApplicationDelegate {
  public:
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // --- Life cycle ---
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    void applicationDidChangeScreenParameters() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    std::shared_ptr<platform::Menu> applicationDockMenu() override;

    // First-run hint under the status item; the gallery follows 2 s later.
    void showAlertWindow(bool flag);
    void configureNotification();
    void screenLockedAction();
    void screenUnLockedAction();
    void sleepUpAction();
    void didSwipeDesktop();
    void subWindowWillClose(const platform::Notification& notification);
    void autoCycleCheck();
    void updateRenferences(const platform::Notification& notification);
    void updateShowDockIcon();
    void rateAppInStore();

    // Whole seconds since 1970 of the last request to fetch the remote settings.
    std::int64_t lastUpdateWebSetting() const { return lastUpdateWebSetting_; }

    // --- Display control ---
    void reloadWindow();
    void refreshScreeenMenuItem();
    // Records and loads the current video on the display at that position.
    void refreshCurrentWindowVideo(std::size_t screenPosition);
    void willUpdateVisibleForScreen(platform::MenuItem& item);
    void didUpdateVisibleForScreen(platform::MenuItem& item);
    void didRefreshVideMute(bool mute);
    void updateVideoPlayStatus(bool pause);
    void pauseOrResumeAction();
    void playNextVideoAction();
    void playLastVideoAction();
    void muteOrNotAction();
    void updateVideoMuteState();
    void hideDesktopIconsAction();

    // --- Status item, menu and window openers ---
    platform::StatusItem& statusItem();
    const std::shared_ptr<platform::Menu>& subMenu();
    const std::shared_ptr<platform::Menu>& screenControlMenu();
    platform::MenuItem& mutedMenuItem();
    platform::MenuItem* hideDesktopIcons() const { return hideDesktopIcons_.get(); }
    platform::MenuItem* pauseItem() const { return pauseItem_.get(); }
    // The wallpaper windows, index = display position; only grows.
    std::vector<std::shared_ptr<MainWindow>>& windows() { return windows_; }

    // The gallery, preferences, break, screensaver and contact windows are
    // built by their own areas: their openers are virtual so that those areas
    // (and tests) can supply them; until then their menu items stand disabled.
    virtual void goPopularWindowController();
    virtual void goPlaylistWindowController();
    virtual void goExclusiveWindowController();
    virtual void goPreferencesWindowController();
    virtual void goBreakRemindWindowController();
    virtual void goScreenSaveWindowController();
    virtual void showDeveloperWindow();
    void importLocalVideoAction();
    void exitQorin();
    void updateStatueMenu() {}

    // The top-level window controllers, each held until its window closes.
    WindowControllerSlot popularWindowController;
    WindowControllerSlot preferenceWindowController;
    WindowControllerSlot developerWindowController;
    WindowControllerSlot screensaveWindowControllr;
    WindowControllerSlot breakRemindWindowController;
    WindowControllerSlot exclusiveWindowController;

    // --- Pause rules ---
    void checkAutoPauseVideoAction();
    // NO: is a window of another program on screen? YES: is another program
    // alone on screen with a window of the main display's size?
    bool isDesktopHaveWindows(bool fullScreenOnly);
    // --- Desktop picture ---
    // Debounced: one refresh 0.1 s after the last request.
    void willUpdateAllDesktopWallpaper();
    // The refresh when the desktop-picture option is on.
    void updateDesktopWallpaper();
    // The refresh itself, at once.
    void didUpdateDesktopWallpaper();
    // --- Hot keys ---
    void updateUseHotkeys();
    void removeAllHotKeys();
    void addGlobalHotkey(std::uint32_t keyCode, std::uint32_t idNumber);
    // The registered hot keys, one per key.
    std::vector<Hotkey>& hotkeyArray() { return hotkeyArray_; }
    // --- In-app screensaver ---
    // The introduction on first use, else every window in front of all
    // others until the next key press or left click.
    void showScreenSaverAction();
    void addLocalMonitorOfScreensaver();
    void deleteLocalMonitorOfScreensaver();
    // The monitors installed while the screensaver runs; empty otherwise.
    const std::vector<platform::EventMonitorToken>& eventMonitorArray() const {
        return eventMonitorArray_;
    }
    // --- Breaks ---
    void startHaveABreak();
    void breakDidFinished();

    // Menu entries whose windows or actions other areas build; an entry stands
    // disabled until isOpenerAvailable() answers true for it.
    enum class Opener {
        Workshop,
        Playlist,
        ScreenSaverInstall,
        InAppScreensaver,
        Preferences,
        BreakReminders,
        ContactDeveloper
    };
    virtual bool isOpenerAvailable(Opener opener) const;

  protected:
    // Start-up step 2: the catalog manager prepares its folders and storage
    // clients, loads the lists and starts their refresh.
    virtual void startCatalog();
    // The remote settings are fetched (start-up step 3 and the main loop's
    // twelve-hour refetch).
    virtual void updateWebSetting();

  private:
    void continueDesktopWallpaper(const std::shared_ptr<DesktopWallpaperRefresh>& refresh);
    void refreshSubMenu();
    void removeObservers();
    std::shared_ptr<platform::MenuItem> addMenuItem(const char* titleKey,
                                                    void (AppDelegate::*action)());
    // Runs work on the main queue after a delay (also while a menu is open);
    // dropped if the delegate goes first.
    void afterDelay(double seconds, std::function<void()> work);
    // The status item's button rectangle, all zero when it has none.
    platform::Rect statusButtonRect();

    std::shared_ptr<platform::StatusItem> statusItem_;
    std::shared_ptr<platform::Menu> subMenu_;
    std::shared_ptr<platform::Menu> screenControlMenu_;
    std::shared_ptr<platform::MenuItem> mutedMenuItem_;
    std::shared_ptr<platform::MenuItem> hideDesktopIcons_;
    std::shared_ptr<platform::MenuItem> pauseItem_;
    std::vector<std::shared_ptr<MainWindow>> windows_;
    std::vector<Hotkey> hotkeyArray_;
    std::vector<platform::EventMonitorToken> eventMonitorArray_;
    // Held weakly by callbacks that may outlive the delegate.
    std::shared_ptr<AppDelegate*> alive_ = std::make_shared<AppDelegate*>(this);
    // Number of the latest desktop-picture refresh; a newer one stops an older.
    std::shared_ptr<std::uint64_t> desktopWallpaperPass_ = std::make_shared<std::uint64_t>(0);
    std::int64_t lastUpdateWebSetting_ = 0;
};

}  // namespace parvonel
