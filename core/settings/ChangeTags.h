#pragma once

// The change tags that PreferencesModel posts with kPreferencesRefershNotification
// (Notification::text). Observers compare against these names, never against
// spelled-out texts, so a misspelt tag does not compile.
namespace parvonel::change_tags {

inline constexpr const char* kOpenWhenLogin = "refresh_openwhenlogin_refreshed";
inline constexpr const char* kAspectRatio = "refresh_aspectratio_refreshed";
inline constexpr const char* kBackgroundColor = "refresh_backgroundcolormode_refreshed";
inline constexpr const char* kHotkeys = "refresh_hotkeys";
// Any of the four pause-rule switches.
inline constexpr const char* kAutoControl = "refresh_AutoControl_refreshed";
inline constexpr const char* kChangeDesktopWallpaper = "change_desktop_wallpaper";
inline constexpr const char* kShowAppIcon = "refresh_show_app_icon";
inline constexpr const char* kVideoFadeInOut = "video_fade_in_out";
inline constexpr const char* kWorkFriendly = "work_friendly";
inline constexpr const char* kMergeExclusiveWallpaper = "merge_exclusive_wallpaper";
// The count or the unit of the automatic change.
inline constexpr const char* kAutoChangeTime = "refresh_autochangetime_refreshed";
inline constexpr const char* kPlaybackSpeed = "refresh_playbackspeed_refreshed";
inline constexpr const char* kVideoMuted = "refresh_video_muted";
inline constexpr const char* kVolumeLevel = "refresh_volume_level";
inline constexpr const char* kVideoPath = "refresh_videoPath_refreshed";

}  // namespace parvonel::change_tags
