/*
 * Gives the code that posts and the code that observes one shared spelling for each notification;
 * a mistyped constant fails to compile, where a mistyped string would not.
 */
#pragma once

// Names of the program's notifications on the default centre. Each value
// equals its name.
namespace parvonel {

// A setting changed; Notification::text holds the change tag.
inline constexpr const char* kPreferencesRefershNotification = "kPreferencesRefershNotification";
inline constexpr const char* kQorinShowVolumWindow = "kQorinShowVolumWindow";
inline constexpr const char* kQorinShowExclusiveWindowController =
    "kQorinShowExclusiveWindowController";
inline constexpr const char* kQorinWebPreferenceRefeshed = "kQorinWebPreferenceRefeshed";
inline constexpr const char* kKovraNotificationPauseResume = "kKovraNotificationPauseResume";
inline constexpr const char* kKovraNotificationMute = "kKovraNotificationMute";
inline constexpr const char* kKovraNotificationNextVideo = "kKovraNotificationNextVideo";
inline constexpr const char* kKovraNotificationLastVideo = "kKovraNotificationLastVideo";
inline constexpr const char* kKovraNotificationHideDesktopIcon =
    "kKovraNotificationHideDesktopIcon";
inline constexpr const char* kKovraNotificationInappScreensaver =
    "kKovraNotificationInappScreensaver";
inline constexpr const char* kNotificationReloadDesktopWallpaper =
    "kNotificationReloadDesktopWallpaper";
// Marks the start of a break, as kScreenRemindAlertDidFinished marks its end.
inline constexpr const char* kStartBreakRemindNotification = "kStartBreakRemindNotification";
// Posted once per break bar, after the bar has left its window. The countdown running out and a
// press on skip both lead here, and the post carries nothing to tell them apart.
inline constexpr const char* kScreenRemindAlertDidFinished = "kScreenRemindAlertDidFinished";
inline constexpr const char* kUpdateAutoSettingNotification = "kUpdateAutoSettingNotification";

}  // namespace parvonel
