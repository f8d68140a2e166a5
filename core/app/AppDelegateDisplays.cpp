// Display control: one wallpaper window per display position, which displays
// show the wallpaper, which single window has sound, and the actions on all
// windows at once.
#include <cstdlib>

#include "core/app/AppDelegate.h"
#include "core/app/DisplayNames.h"
#include "core/common/Notifications.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "core/windows/InfoAlertViewController.h"
#include "core/windows/VolumeViewController.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
std::vector<platform::Screen> currentScreens() {
    return platform::current().screens().screens();
}

// A show-map entry read as a flag: "1" (or any non-zero number) is shown.
bool isShown(const PreferencesModel::StringMap& map, const std::string& title) {
    // A title missing from the map reads as hidden, and so does text without a leading number,
    // because atoll then returns 0.
    auto it = map.find(title);
    return it != map.end() && std::atoll(it->second.c_str()) != 0;
}
}  // namespace

// A window's index is its display position, and windows are reused, not destroyed. Going from two
// displays to three adds index 2; dropping to one sends indexes 1 and 2 to the back, ready for a
// later reconnect.
void AppDelegate::reloadWindow() {
    auto& settings = PreferencesModel::sharedInstance();
    auto screens = currentScreens();
    for (std::size_t i = windows_.size(); i < screens.size(); ++i) {
        windows_.push_back(
            std::make_shared<MainWindow>(screens[i].frame, platform::kStyleMaskClosable,
                                         platform::BackingStore::Buffered, true, displayKey(i)));
    }
    // Must run before the visibility test below: it enters unknown displays in the show map as
    // "1", and without that entry a new display would read as hidden.
    refreshScreeenMenuItem();
    for (std::size_t j = 0; j < screens.size(); ++j) {
        // Existing windows are resized too, since a display's resolution or arrangement may have
        // changed.
        windows_[j]->refreshViewsFrame(MainWindow::wallpaperFrameForScreen(screens[j].frame));
        if (isShown(settings.screenShowDict(), displayTitle(j)))
            windows_[j]->orderFront();
        else
            windows_[j]->orderBack();
    }
    for (std::size_t k = screens.size(); k < windows_.size(); ++k)
        windows_[k]->orderBack();
}

void AppDelegate::refreshScreeenMenuItem() {
    auto& menu = *screenControlMenu();
    std::size_t count = currentScreens().size();
    // With an unchanged number of displays the items and their check marks are kept.
    if (menu.numberOfItems() == count)
        return;
    menu.removeAllItems();
    // Taken by reference so that the default written below lands in the shared settings and not in
    // a copy.
    auto& showMap = PreferencesModel::sharedInstance().screenShowDict();
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = displayTitle(i);
        auto item = std::make_shared<platform::MenuItem>(
            title, [this](platform::MenuItem& sender) { willUpdateVisibleForScreen(sender); });
        auto it = showMap.find(title);
        if (it != showMap.end()) {
            item->setState(isShown(showMap, title) ? platform::kControlStateOn
                                                   : platform::kControlStateOff);
        } else {
            showMap[title] = "1";
            item->setState(platform::kControlStateOn);
        }
        menu.addItem(std::move(item));
    }
}

// The path is recorded under displayKey, while visibility is stored under displayTitle. It is
// recorded even when no window exists yet at that position.
void AppDelegate::refreshCurrentWindowVideo(std::size_t screenPosition) {
    auto& settings = PreferencesModel::sharedInstance();
    std::string path = settings.ensurePlayVideoPath();
    settings.screenVideoPathDict()[displayKey(screenPosition)] = path;
    if (screenPosition < windows_.size())
        windows_[screenPosition]->refreshVideoPath(path);
}

void AppDelegate::willUpdateVisibleForScreen(platform::MenuItem& item) {
    if (item.state() != platform::kControlStateOn) {
        didUpdateVisibleForScreen(item);
        return;
    }
    // Hiding asks first. The callback must not keep the delegate alive, but
    // keeps the item; the item is found again through the submenu.
    std::weak_ptr<platform::MenuItem> weakItem;
    // Only a reference to the item arrives, so its shared pointer is looked up in the menu. Owning
    // it keeps the item valid if the menu is rebuilt while the question is open; if it is not
    // found, confirming does nothing.
    for (const auto& candidate : screenControlMenu()->items()) {
        if (candidate.get() == &item)
            weakItem = candidate;
    }
    auto popover = InfoAlertViewController::infoAlertPopover(
        platform::localized("Would you like to hide the Parvonel on this display? You can "
                            "restore it later in \u2018Displays Control\u2019."),
        [this, strongItem = weakItem.lock()] {
            if (strongItem)
                didUpdateVisibleForScreen(*strongItem);
        });
    popover->showRelativeToRect(statusButtonRect(), statusItem_.get(), platform::RectEdge::MaxY);
}

void AppDelegate::didUpdateVisibleForScreen(platform::MenuItem& item) {
    auto& settings = PreferencesModel::sharedInstance();
    // Any state other than off turns to off, so a mixed state counts as shown.
    int state = item.state() == platform::kControlStateOff ? platform::kControlStateOn
                                                           : platform::kControlStateOff;
    item.setState(state);
    settings.screenShowDict()[item.title()] = state == platform::kControlStateOn ? "1" : "0";
    // The map was edited in place, so the settings have to be told of the change separately.
    settings.setttingRefreshed(std::nullopt);
    reloadWindow();
    // Visibility decides who gets the sound, so it is assigned again: with displays 0 and 1 shown,
    // hiding 0 unmutes 1.
    didRefreshVideMute(settings.isVideoMute());
    if (settings.isVideoPause())
        updateVideoPlayStatus(true);
}

// Pushes the volume to every window, then unmutes the first shown one and mutes those after it.
// With mute off and show values 0, 1, 1, window 1 is unmuted and window 2 muted.
void AppDelegate::didRefreshVideMute(bool mute) {
    auto& settings = PreferencesModel::sharedInstance();
    bool soundGiven = false;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        auto& window = *windows_[i];
        window.refreshVideoVolume(settings.volumeLevel());
        if (mute || soundGiven) {
            window.refreshVideoMuted(true);
        } else if (isShown(settings.screenShowDict(), displayTitle(i))) {
            window.refreshVideoMuted(false);
            soundGiven = true;
        }
    }
}

// Skips hidden displays and leaves the stored pause setting alone, which lets wake-up and space
// changes pause for a moment without altering the user's choice.
void AppDelegate::updateVideoPlayStatus(bool pause) {
    auto& showMap = PreferencesModel::sharedInstance().screenShowDict();
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (isShown(showMap, displayTitle(i)))
            windows_[i]->refreshVideoPause(pause);
    }
}

void AppDelegate::pauseOrResumeAction() {
    // Called so that the menu and its pause item exist before pauseItem_ is dereferenced.
    subMenu();
    bool pause = pauseItem_->state() == platform::kControlStateOff;
    pauseItem_->setState(pause ? platform::kControlStateOn : platform::kControlStateOff);
    PreferencesModel::sharedInstance().setIsVideoPause(pause);
    updateVideoPlayStatus(pause);
    // Posted last, so observers find the setting and the windows already updated.
    platform::defaultCenter().post(kUpdateAutoSettingNotification);
}

// Advances hidden windows as well, unlike pausing.
void AppDelegate::playNextVideoAction() {
    for (auto& window : windows_)
        window->playNextVideo(true);
}

void AppDelegate::playLastVideoAction() {
    for (auto& window : windows_)
        window->playNextVideo(false);
}

// Changes only the setting; the windows follow when updateRenferences receives the mute tag.
void AppDelegate::muteOrNotAction() {
    auto& settings = PreferencesModel::sharedInstance();
    settings.setIsVideoMute(!settings.isVideoMute());
}

void AppDelegate::updateVideoMuteState() {
    // Ensures the status item exists before its pointer is passed as the popover's anchor.
    statusItem();
    VolumeViewController::showAlertPopoverOnView(statusItem_.get(), statusButtonRect());
}

void AppDelegate::hideDesktopIconsAction() {
    subMenu();
    // The new value comes from the menu item's check mark, not from the stored setting, so the two
    // have to be kept in step.
    bool hide = hideDesktopIcons_->state() == platform::kControlStateOff;
    hideDesktopIcons_->setState(hide ? platform::kControlStateOn : platform::kControlStateOff);
    PreferencesModel::sharedInstance().setHideDesktopIcons(hide);
    for (auto& window : windows_)
        window->refreshWindowHideDeskTopIcons(hide);
}

}  // namespace parvonel
