// The status item, its menu (also the Dock menu) and the window openers.
#include "core/app/AppDelegate.h"
#include "core/settings/LocalVideoImport.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Platform.h"

namespace parvonel {

// Made at the first call and kept in statusItem_, so image, tooltip and highlight mode are set
// once. Code that must not create the item reads the member instead, as statusButtonRect() does.
platform::StatusItem& AppDelegate::statusItem() {
    if (!statusItem_) {
        statusItem_ = platform::current().statusBar().statusItemWithLength(
            platform::StatusItem::kVariableLength);
        statusItem_->setImage("qorin_status_icon", true);
        statusItem_->setToolTip(platform::localized("Parvonel"));
        statusItem_->setHighlightMode(true);
    }
    return *statusItem_;
}

// Never creates the status item. Without an item, a button or a known frame the result is a
// default Rect, which showScreenSaverAction() then passes on as the place of its popover.
platform::Rect AppDelegate::statusButtonRect() {
    if (!statusItem_ || !statusItem_->hasButton())
        return {};
    return statusItem_->buttonFrame().value_or(platform::Rect{});
}

// Builds the menu only when there is none; its check marks and enabled states are those of the
// last refreshSubMenu(). The reference is to the member itself, so a rebuild changes what it
// refers to.
const std::shared_ptr<platform::Menu>& AppDelegate::subMenu() {
    if (!subMenu_)
        refreshSubMenu();
    return subMenu_;
}

// Starts empty and outlives rebuilds: refreshSubMenu() attaches this same object to each new menu.
const std::shared_ptr<platform::Menu>& AppDelegate::screenControlMenu() {
    if (!screenControlMenu_)
        screenControlMenu_ = std::make_shared<platform::Menu>();
    return screenControlMenu_;
}

// One item serves every rebuild of the menu. Its action holds a plain pointer to the delegate, so
// it must not fire after the delegate is gone.
platform::MenuItem& AppDelegate::mutedMenuItem() {
    if (!mutedMenuItem_) {
        mutedMenuItem_ = std::make_shared<platform::MenuItem>(
            platform::localized("Volume Control"),
            [this](platform::MenuItem&) { updateVideoMuteState(); });
    }
    return *mutedMenuItem_;
}

// Appends to subMenu_ without a null check, so refreshSubMenu() has to set the new menu first. The
// order of calls is the order on screen, and the item is returned for the caller to enable or
// mark.
std::shared_ptr<platform::MenuItem> AppDelegate::addMenuItem(const char* titleKey,
                                                             void (AppDelegate::*action)()) {
    auto item = std::make_shared<platform::MenuItem>(
        platform::localized(titleKey), [this, action](platform::MenuItem&) { (this->*action)(); });
    subMenu_->addItem(item);
    return item;
}

// Makes a whole new menu instead of changing the old one; whoever keeps the old pointer goes on
// showing old states. pauseItem_ and hideDesktopIcons_ move to the new items here.
void AppDelegate::refreshSubMenu() {
    auto& settings = PreferencesModel::sharedInstance();
    subMenu_ = std::make_shared<platform::Menu>(platform::localized("Parvonel"));
    auto separator = [this] { subMenu_->addItem(platform::MenuItem::separatorItem()); };
    auto enableIf = [this](const std::shared_ptr<platform::MenuItem>& item, Opener opener) {
        item->setEnabled(isOpenerAvailable(opener));
    };

    enableIf(addMenuItem("Workshop", &AppDelegate::goPopularWindowController), Opener::Workshop);
    enableIf(addMenuItem("The Playlist", &AppDelegate::goPlaylistWindowController),
             Opener::Playlist);
    addMenuItem("Import Local Video", &AppDelegate::importLocalVideoAction);
    separator();
    addMenuItem("Next Wallpaper", &AppDelegate::playNextVideoAction);
    pauseItem_ = addMenuItem("Pause Video", &AppDelegate::pauseOrResumeAction);
    pauseItem_->setState(settings.isVideoPause() ? platform::kControlStateOn
                                                 : platform::kControlStateOff);
    // Called for its side effect: mutedMenuItem_ is null until the first call, and the next line
    // adds the pointer.
    mutedMenuItem();
    subMenu_->addItem(mutedMenuItem_);
    separator();
    enableIf(addMenuItem("System Video-ScreenSaver", &AppDelegate::goScreenSaveWindowController),
             Opener::ScreenSaverInstall);
    enableIf(addMenuItem("In-app ScreenSaver", &AppDelegate::showScreenSaverAction),
             Opener::InAppScreensaver);
    separator();
    enableIf(addMenuItem("Preferences...", &AppDelegate::goPreferencesWindowController),
             Opener::Preferences);
    enableIf(addMenuItem("Break Reminders", &AppDelegate::goBreakRemindWindowController),
             Opener::BreakReminders);
    hideDesktopIcons_ = addMenuItem("Hide Desktop Icons", &AppDelegate::hideDesktopIconsAction);
    hideDesktopIcons_->setState(settings.hideDesktopIcons() ? platform::kControlStateOn
                                                            : platform::kControlStateOff);
    auto displays = std::make_shared<platform::MenuItem>(platform::localized("Displays Control"));
    displays->setSubmenu(screenControlMenu());
    subMenu_->addItem(displays);
    separator();
    addMenuItem("Rate Us in AppStore", &AppDelegate::rateAppInStore);
    enableIf(addMenuItem("Contact Developer", &AppDelegate::showDeveloperWindow),
             Opener::ContactDeveloper);
    separator();
    addMenuItem("Quit Parvonel", &AppDelegate::exitQorin);
}

void AppDelegate::importLocalVideoAction() {
    LocalVideoImport::begin();
}

void AppDelegate::exitQorin() {
    platform::current().application().terminate();
}

}  // namespace parvonel
