// The pause rules, evaluated by every tick of the main loop.
#include <set>
#include <string>

#include "core/app/AppDelegate.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "platform/Platform.h"

namespace parvonel {

void AppDelegate::checkAutoPauseVideoAction() {
    auto& settings = PreferencesModel::sharedInstance();
    if (settings.isVideoPause())
        return;  // the user's pause wins
    if (!settings.autoModeControl() && !settings.pauseVideoWhenFullScreen() &&
        !settings.pauseVideoWhenNoCharged() && !settings.pauseVideoWhenIdleTime())
        return;
    for (const auto& window : windows_) {
        // The wallpaper stands above every window: it plays, whatever the rules say.
        if (window && window->isFloating()) {
            window->refreshVideoPause(false);
            return;
        }
    }
    // The first rule that answers decides; later rules are not asked.
    bool pause = false;
    if (settings.autoModeControl() && isDesktopHaveWindows(false)) {
        pause = true;
    } else if (settings.pauseVideoWhenFullScreen() && isDesktopHaveWindows(true)) {
        pause = true;
    } else if (settings.pauseVideoWhenNoCharged() &&
               platform::current().powerSource().timeRemainingEstimate() !=
                   platform::kTimeRemainingUnlimited) {
        pause = true;  // on battery, or still estimating
    } else if (settings.pauseVideoWhenIdleTime()) {
        const double idle = platform::current().inputIdleTime().secondsSinceLastInputEvent();
        pause = idle > static_cast<double>(settings.idlePauseTime()) * 60.0;
    }
    updateVideoPlayStatus(pause);
}

bool AppDelegate::isDesktopHaveWindows(bool fullScreenOnly) {
    const auto list = platform::current().windowList().copyOnScreenWindows();
    const std::string own = platform::current().mainBundle().infoValue("CFBundleName").value_or("");
    // Every owner of an ordinary window, this program included.
    std::set<std::string> owners;
    for (const auto& window : list) {
        if (window.layer == 0)
            owners.insert(window.ownerName);
    }
    platform::Size mainScreen;
    if (fullScreenOnly) {
        const auto screens = platform::current().screens().screens();
        if (!screens.empty())
            mainScreen = {screens.front().frame.width, screens.front().frame.height};
    }
    for (const auto& window : list) {
        if (window.layer != 0 || window.ownerName == own)
            continue;
        if (!fullScreenOnly)
            return true;
        // Alone on screen with a window of the main screen's size; y is not compared.
        if (owners.size() == 1 && window.bounds.x == 0 && window.bounds.width == mainScreen.width &&
            window.bounds.height == mainScreen.height)
            return true;
    }
    return false;
}

}  // namespace parvonel
