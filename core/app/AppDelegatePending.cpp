// Pause rules, desktop picture and hot keys: their area replaces this file
// with its own files (AppDelegatePauseRules.cpp, ...). Until then they do
// nothing, and start-up, the main loop and the routers call them as they will.
#include "core/app/AppDelegate.h"

namespace parvonel {

void AppDelegate::checkAutoPauseVideoAction() {}

void AppDelegate::willUpdateAllDesktopWallpaper() {}

void AppDelegate::didUpdateDesktopWallpaper() {}

void AppDelegate::updateUseHotkeys() {}

}  // namespace parvonel
