// Desktop pictures: the delegate's operations, made by its DesktopPictureUpdater.
#include "core/app/AppDelegate.h"

namespace parvonel {

void AppDelegate::willUpdateAllDesktopWallpaper() {
    desktopPictureUpdater_.scheduleUpdate();
}

void AppDelegate::updateDesktopWallpaper() {
    desktopPictureUpdater_.updateIfEnabled();
}

void AppDelegate::didUpdateDesktopWallpaper() {
    desktopPictureUpdater_.update();
}

}  // namespace parvonel
