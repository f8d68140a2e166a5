#pragma once

namespace platform {

// Names under which the platform posts the desktop's system events.
// On the workspace centre:
inline constexpr const char* kWorkspaceActiveSpaceDidChangeNotification =
    "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr const char* kWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";
inline constexpr const char* kWorkspaceWillSleepNotification = "NSWorkspaceWillSleepNotification";
inline constexpr const char* kWorkspaceWillPowerOffNotification =
    "NSWorkspaceWillPowerOffNotification";
// The displays went to sleep (screen saver, power saving, system sleep) or
// woke again.
inline constexpr const char* kWorkspaceScreensDidSleepNotification =
    "NSWorkspaceScreensDidSleepNotification";
inline constexpr const char* kWorkspaceScreensDidWakeNotification =
    "NSWorkspaceScreensDidWakeNotification";
// On the distributed centre:
inline constexpr const char* kScreenIsLockedNotification = "com.apple.screenIsLocked";
inline constexpr const char* kScreenIsUnlockedNotification = "com.apple.screenIsUnlocked";
inline constexpr const char* kScreensaverDidStartNotification = "com.apple.screensaver.didstart";
inline constexpr const char* kScreensaverDidStopNotification = "com.apple.screensaver.didstop";

}  // namespace platform

namespace platform {

// Posted on the default centre by a window that is about to close; the
// notification's object is the closing Window.
inline constexpr const char* kWindowWillCloseNotification = "NSWindowWillCloseNotification";

}  // namespace platform
