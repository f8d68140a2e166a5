#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/app/DesktopPictureUpdater.h"
#include "core/app/WindowControllerSlot.h"
#include "core/hotkeys/Hotkey.h"
#include "platform/Application.h"
#include "platform/EventMonitors.h"
#include "platform/Menu.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusItem.h"

namespace parvonel {

class MainWindow;

// The root object of the program: start-up, the 1.5-second main loop, system
// events, the settings-change router, the status item and menu, display
// control, the Dock-icon policy and tear-down. One instance, main thread only.
// Declarations are grouped by the file that defines them.
class AppDelegate : public platform::ApplicationDelegate {
  public:
    // The top-level window controllers, each held until its window closes.
    enum class WindowSlot { Popular, Preference, Developer, Screensave, BreakRemind, Exclusive };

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

    // --- AppDelegate.cpp: life cycle, observers, main loop, system events ---
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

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
    // The wallpaper windows, index = display position; only grows.
    const std::vector<std::shared_ptr<MainWindow>>& windows() const { return windows_; }
    // A top-level window controller's slot, read only.
    const WindowControllerSlot& windowControllerSlot(WindowSlot slot) const;

    // --- AppDelegateDisplays.cpp: windows per display, sound, pause, next/previous ---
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

    // --- AppDelegateStatusMenu.cpp: status item and menu ---
    platform::StatusItem& statusItem();
    const std::shared_ptr<platform::Menu>& subMenu();
    const std::shared_ptr<platform::Menu>& screenControlMenu();
    platform::MenuItem& mutedMenuItem();
    platform::MenuItem* hideDesktopIcons() const { return hideDesktopIcons_.get(); }
    platform::MenuItem* pauseItem() const { return pauseItem_.get(); }
    void importLocalVideoAction();
    void exitQorin();
    void updateStatueMenu() {}

    // --- AppDelegateWindowOpeners.cpp: window openers ---
    // The gallery, preferences, break, screensaver and contact windows are
    // built by their own areas: their openers are virtual so that those areas
    // (and tests) can supply them; until then their menu items stand disabled.
    virtual bool isOpenerAvailable(Opener opener) const;
    virtual void goPopularWindowController();
    virtual void goPlaylistWindowController();
    virtual void goExclusiveWindowController();
    virtual void goPreferencesWindowController();
    virtual void goBreakRemindWindowController();
    virtual void goScreenSaveWindowController();
    virtual void showDeveloperWindow();

    // --- AppDelegateScreensaver.cpp: in-app screensaver ---
    // The introduction on first use, else every window in front of all
    // others until the next key press or left click.
    void showScreenSaverAction();
    void addLocalMonitorOfScreensaver();
    void deleteLocalMonitorOfScreensaver();
    // The monitors installed while the screensaver runs; empty otherwise.
    const std::vector<platform::EventMonitorToken>& eventMonitorArray() const {
        return eventMonitorArray_;
    }

    // --- AppDelegateBreaks.cpp: breaks ---
    void startHaveABreak();
    void breakDidFinished();

    // --- AppDelegatePauseRules.cpp: pause rules ---
    void checkAutoPauseVideoAction();
    // NO: is a window of another program on screen? YES: is another program
    // alone on screen with a window of the main display's size?
    bool isDesktopHaveWindows(bool fullScreenOnly);

    // --- AppDelegateDesktopPicture.cpp: desktop pictures (DesktopPictureUpdater) ---
    // Debounced: one refresh 0.1 s after the last request.
    void willUpdateAllDesktopWallpaper();
    // The refresh when the desktop-picture option is on.
    void updateDesktopWallpaper();
    // The refresh itself, at once.
    void didUpdateDesktopWallpaper();

    // --- AppDelegateHotkeys.cpp: global hot keys ---
    void updateUseHotkeys();
    void removeAllHotKeys();
    void addGlobalHotkey(std::uint32_t keyCode, std::uint32_t idNumber);
    // The registered hot keys, one per key.
    const std::vector<Hotkey>& hotkeyArray() const { return hotkeyArray_; }

  protected:
    // --- AppDelegate.cpp ---
    // Start-up step 2: the catalog manager prepares its folders and storage
    // clients, loads the lists and starts their refresh.
    virtual void startCatalog();
    // The remote settings are fetched (start-up step 3 and the main loop's
    // twelve-hour refetch).
    virtual void updateWebSetting();
    // The slot an opener holds its controller in.
    WindowControllerSlot& slotToHold(WindowSlot slot);

  private:
    // --- AppDelegate.cpp ---
    void removeObservers();
    // Runs work on the main queue after a delay (also while a menu is open);
    // dropped if the delegate goes first.
    void afterDelay(double seconds, std::function<void()> work);

    // --- AppDelegateStatusMenu.cpp ---
    void refreshSubMenu();
    std::shared_ptr<platform::MenuItem> addMenuItem(const char* titleKey,
                                                    void (AppDelegate::*action)());
    // The status item's button rectangle, all zero when it has none.
    platform::Rect statusButtonRect();

    // --- State ---
    WindowControllerSlot popularWindowController;
    WindowControllerSlot preferenceWindowController;
    WindowControllerSlot developerWindowController;
    WindowControllerSlot screensaveWindowControllr;
    WindowControllerSlot breakRemindWindowController;
    WindowControllerSlot exclusiveWindowController;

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
    std::int64_t lastUpdateWebSetting_ = 0;

    // After the windows it reads.
    DesktopPictureUpdater desktopPictureUpdater_{[this](std::size_t position) -> MainWindow* {
        return position < windows_.size() ? windows_[position].get() : nullptr;
    }};
};

}  // namespace parvonel
