// Openers of the windows that later areas build (galleries, preferences, break
// reminders, screen-saver install, contact), the in-app screensaver and the
// break handlers. Each area replaces its opener here and answers true for its
// entry in isOpenerAvailable(), which enables the menu item.
#include "core/app/AppDelegate.h"

namespace parvonel {

bool AppDelegate::isOpenerAvailable(Opener) const {
    return false;
}

void AppDelegate::goPopularWindowController() {}

void AppDelegate::goPlaylistWindowController() {}

void AppDelegate::goExclusiveWindowController() {}

void AppDelegate::goPreferencesWindowController() {}

void AppDelegate::goBreakRemindWindowController() {}

void AppDelegate::goScreenSaveWindowController() {}

void AppDelegate::showDeveloperWindow() {}

void AppDelegate::showScreenSaverAction() {}

void AppDelegate::startHaveABreak() {}

void AppDelegate::breakDidFinished() {}

}  // namespace parvonel
