// The in-app screensaver: every wallpaper window above all other windows
// until the first key press or left click that reaches the program.
#include "core/app/AppDelegate.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "core/windows/InAppScreensaverViewController.h"
#include "platform/Platform.h"

namespace parvonel {

void AppDelegate::showScreenSaverAction() {
    if (QorinCommon::shouldShowViewType(QorinCommon::kScreensaverIntroView)) {
        auto popover = InAppScreensaverViewController::remindAlertPopover(
            [weak = std::weak_ptr<AppDelegate*>(alive_)] {
                if (auto self = weak.lock())
                    (*self)->showScreenSaverAction();
            });
        popover->showRelativeToRect(statusButtonRect(), statusItem_.get(),
                                    platform::RectEdge::MaxY);
        return;
    }
    // Hidden displays too: their windows keep their alpha.
    for (auto& window : windows_)
        window->refreshWindowShowScreensaver(true);
    addLocalMonitorOfScreensaver();
}

void AppDelegate::addLocalMonitorOfScreensaver() {
    auto& monitors = platform::current().eventMonitors();
    // The event is only looked at: it still reaches the control under it.
    auto end = [weak = std::weak_ptr<AppDelegate*>(alive_)](const platform::Event&) {
        if (auto self = weak.lock())
            (*self)->deleteLocalMonitorOfScreensaver();
    };
    eventMonitorArray_.push_back(
        monitors.addLocalMonitorForEventsMatchingMask(platform::kEventMaskKeyDown, end));
    eventMonitorArray_.push_back(
        monitors.addLocalMonitorForEventsMatchingMask(platform::kEventMaskLeftMouseDown, end));
}

void AppDelegate::deleteLocalMonitorOfScreensaver() {
    auto& settings = PreferencesModel::sharedInstance();
    for (auto& window : windows_)
        window->refreshWindowHideDeskTopIcons(settings.hideDesktopIcons());
    if (settings.isVideoPause())
        updateVideoPlayStatus(true);
    auto& monitors = platform::current().eventMonitors();
    for (platform::EventMonitorToken token : eventMonitorArray_)
        monitors.removeMonitor(token);
    eventMonitorArray_.clear();
}

}  // namespace parvonel
