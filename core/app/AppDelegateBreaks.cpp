// Breaks: every display's wallpaper in front of all windows for the length of
// a break, the first display with the countdown bar.
#include "core/app/AppDelegate.h"
#include "core/breaks/BreakRemindModel.h"
#include "core/breaks/ScreenRemindAlertToolsView.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "core/wallpaper/ToolsViewFactory.h"
#include "platform/Platform.h"

namespace parvonel {

void AppDelegate::startHaveABreak() {
    // The first display's window asks for the bar at the darkest point of
    // its fade; the bar counts down the break length of that moment.
    platform::shared<ToolsViewFactory>().setMaker([]() -> std::shared_ptr<ToolsView> {
        return ScreenRemindAlertToolsView::initWithTimeLeft(
            BreakRemindModel::sharedInstance().breakDuration());
    });
    const std::size_t displays = platform::current().screens().screens().size();
    for (std::size_t i = 0; i < displays && i < windows_.size(); ++i)
        windows_[i]->refreshWindowShowBreakRemind(true);
}

void AppDelegate::breakDidFinished() {
    for (auto& window : windows_)
        window->refreshWindowShowBreakRemind(false);
    if (PreferencesModel::sharedInstance().isVideoPause())
        updateVideoPlayStatus(true);
}

}  // namespace parvonel
