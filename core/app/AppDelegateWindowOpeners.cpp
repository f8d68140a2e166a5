// Openers of the top-level windows, the in-app screensaver and the break
// handlers. An area that builds a window replaces its opener here and answers
// true for its entry in isOpenerAvailable(), which enables the menu item.
#include "core/app/AppDelegate.h"
#include "core/windows/BreakRemindWindowController.h"
#include "core/windows/PreferencesWindowController.h"
#include "core/windows/ScreenSaveWindowController.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
// The slot's controller, made on first use.
template <class C>
C& heldController(WindowControllerSlot& slot) {
    if (!slot.get<C>())
        slot.hold(std::make_shared<C>());
    return *slot.get<C>();
}
}  // namespace

bool AppDelegate::isOpenerAvailable(Opener opener) const {
    switch (opener) {
        case Opener::Preferences:
        case Opener::ScreenSaverInstall:
        case Opener::ContactDeveloper:
        case Opener::InAppScreensaver:
        case Opener::BreakReminders:
            return true;
        default:
            return false;
    }
}

void AppDelegate::goPopularWindowController() {}

void AppDelegate::goPlaylistWindowController() {}

void AppDelegate::goExclusiveWindowController() {}

void AppDelegate::goPreferencesWindowController() {
    heldController<PreferencesWindowController>(preferenceWindowController).showWindowController();
}

void AppDelegate::goBreakRemindWindowController() {
    heldController<BreakRemindWindowController>(breakRemindWindowController).showWindowController();
}

void AppDelegate::goScreenSaveWindowController() {
    heldController<ScreenSaveWindowController>(screensaveWindowControllr).showWindowController();
}

void AppDelegate::showDeveloperWindow() {
    // After the menu has closed.
    platform::mainRunLoop().post([this] {
        heldController<DeveloperWindowController>(developerWindowController).showWindowController();
    });
}

}  // namespace parvonel
