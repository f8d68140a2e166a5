#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Notifications.h"
#include "core/settings/PreferencesColor.h"
#include "core/settings/QorinBaseModel.h"
#include "core/settings/QorinHotkeyModel.h"
#include "core/settings/SettingCodes.h"

namespace parvonel {

// The one settings object of the program, kept in "Setting/Preferences.json"
// under the Documents root. Components read the properties directly and change
// them through the setters. A setter that changes a value posts
// kPreferencesRefershNotification on the default centre with a change tag in
// Notification::text (object: this model) and schedules a save 1.0 s later,
// so a burst of changes is written once. Main thread only.
class PreferencesModel : public QorinBaseModel<PreferencesModel> {
  public:
    using StringList = std::vector<std::string>;
    using StringMap = std::map<std::string, std::string>;

    // The shared settings, loaded from the settings file at the first call.
    // Always reach the settings through this.
    static PreferencesModel& sharedInstance();

    // A model holding the defaults (nothing is read or written).
    PreferencesModel();
    // Writes a save that is still waiting.
    ~PreferencesModel();
    PreferencesModel(const PreferencesModel&) = delete;
    PreferencesModel& operator=(const PreferencesModel&) = delete;
    PreferencesModel(PreferencesModel&&) = delete;
    PreferencesModel& operator=(PreferencesModel&&) = delete;

    // Sets every default and logs the settings file's path.
    void configureData();

    // --- Properties ---
    bool isVideoPause() const { return isVideoPause_; }
    bool openWhenLogin() const { return openWhenLogin_; }
    bool aspectRatio() const { return aspectRatio_; }
    const PreferencesColor& colorModel() const { return colorModel_; }
    const QorinHotkeyModel& hotkeyModel() const { return hotkeyModel_; }
    bool autoModeControl() const { return autoModeControl_; }
    bool pauseVideoWhenFullScreen() const { return pauseVideoWhenFullScreen_; }
    bool pauseVideoWhenNoCharged() const { return pauseVideoWhenNoCharged_; }
    bool pauseVideoWhenIdleTime() const { return pauseVideoWhenIdleTime_; }
    std::int64_t idlePauseTime() const { return idlePauseTime_; }
    bool hideDesktopIcons() const { return hideDesktopIcons_; }
    bool changeDesktopWallpaper() const { return changeDesktopWallpaper_; }
    bool showAppIcon() const { return showAppIcon_; }
    bool videoFadeInOut() const { return videoFadeInOut_; }
    bool showWorkFriendly() const { return showWorkFriendly_; }
    bool mergeExclusiveWallpaper() const { return mergeExclusiveWallpaper_; }
    double rounteLine() const { return rounteLine_; }  // 0 Hong Kong, 1 mainland
    std::int64_t autoChangeCount() const { return autoChangeCount_; }
    AutoChangeUnit autoChangeType() const { return autoChangeType_; }
    double playbackSpeed() const { return playbackSpeed_; }
    std::int64_t displaysType() const { return displaysType_; }  // 0 all, k the k-th display
    bool isVideoMute() const { return isVideoMute_; }
    std::int64_t volumeLevel() const { return volumeLevel_; }
    const std::string& videoPath() const { return videoPath_; }
    PlaylistMode playlistMode() const { return playlistMode_; }
    // The lists and maps may be edited in place; the editor saves afterwards.
    StringList& playlistArray() { return playlistArray_; }
    const StringList& playlistArray() const { return playlistArray_; }
    StringList& shufflePlaylistArray() { return shufflePlaylistArray_; }
    const StringList& shufflePlaylistArray() const { return shufflePlaylistArray_; }
    StringMap& screenShowDict() { return screenShowDict_; }
    const StringMap& screenShowDict() const { return screenShowDict_; }
    StringMap& screenVideoPathDict() { return screenVideoPathDict_; }
    const StringMap& screenVideoPathDict() const { return screenVideoPathDict_; }

    // Values as the player and timers may use them: the stored values are kept
    // as they are, but a speed that is not a positive finite number plays at
    // 1.0 and a volume is held within 0 to 100.
    double effectivePlaybackSpeed() const;
    std::int64_t effectiveVolumeLevel() const;

    // --- Setters (those that compare do nothing for an equal value) ---
    void setIsVideoPause(bool value);  // save only
    void setOpenWhenLogin(bool value);
    void setAspectRatio(bool value);
    void setColorModel(const PreferencesColor& value);
    void setHotkeyModel(const QorinHotkeyModel& value);
    void setAutoModeControl(bool value);
    void setPauseVideoWhenFullScreen(bool value);
    void setPauseVideoWhenNoCharged(bool value);
    void setPauseVideoWhenIdleTime(bool value);
    void setIdlePauseTime(std::int64_t value);  // save only
    void setHideDesktopIcons(bool value);       // save only
    void setChangeDesktopWallpaper(bool value);
    void setShowAppIcon(bool value);
    void setVideoFadeInOut(bool value);
    void setShowWorkFriendly(bool value);
    void setMergeExclusiveWallpaper(bool value);
    void setRounteLine(double value);  // save only
    void setAutoChangeCount(std::int64_t value);
    void setAutoChangeType(AutoChangeUnit value);
    void setPlaybackSpeed(double value);  // a NaN held counts as a change
    void setDisplaysType(std::int64_t value) { displaysType_ = value; }  // memory only
    void setIsVideoMute(bool value);
    void setVolumeLevel(std::int64_t value);
    void setPlaylistMode(PlaylistMode value);  // save only
    void setPlaylistArray(StringList value) { playlistArray_ = std::move(value); }
    void setShufflePlaylistArray(StringList value) { shufflePlaylistArray_ = std::move(value); }
    void setScreenShowDict(StringMap value) { screenShowDict_ = std::move(value); }
    void setScreenVideoPathDict(StringMap value) { screenVideoPathDict_ = std::move(value); }

    // --- Broadcast and saving ---
    // Posts the tag (unless absent, empty or "(null)") and re-arms the
    // debounced save 1.0 s from now on the main run loop's default mode.
    void setttingRefreshed(const std::optional<std::string>& tag);
    // Writes the settings file at once.
    void savePreferences();
    // Writes a save that is still waiting at once and cancels it; called while
    // the program terminates so that the last change is not lost.
    void savePendingPreferences();
    bool hasPendingSave() const { return savePending_; }
    // Number of writes of the settings file by this object (tests).
    int saveCount() const { return saveCount_; }

    // The settings file's standardised path.
    static std::string preferencesPath();
    // The most playlist names a settings file may bring; more are cut at load.
    static constexpr std::size_t kMaxPlaylistNames = 50'000;
    // True when a settings file was there but could not be used or kept aside:
    // it is left as it is and this run does not write over it.
    bool keepsUnreadableFile() const { return keepsUnreadableFile_; }

    // --- Derived values ---
    // Seconds between automatic wallpaper changes.
    std::int64_t autoChangeSeconds() const;
    // True unless the route is 1 (mainland).
    bool isHongkongLine() const;
    // The HTTPS address of the default video in the Hong Kong bucket; only its
    // last component, "1_154884390000161.mp4", names a file.
    static std::string defaultVideoPath();

    // --- Playlist, current video and per-display videos ---
    // A video is known by its file name, the last path component of whatever
    // names it; its file is that name in the "Videos" folder. A name that is
    // not a safe file name never becomes a path there. A video in a
    // sub-folder of "Videos" is known by its relative path instead (see
    // localVideoName), so that it is never taken for a file of the same name
    // at the top of the folder.

    // The name below "Videos" that a path, key or name stands for: the
    // relative path of a file in a sub-folder, given as its absolute path
    // below "Videos" or as the relative path of an existing file; otherwise
    // the last path component. None when it cannot name a file there.
    static std::optional<std::string> localVideoName(const std::string& path);

    // Full path of the current video, or of the default video. Has effects,
    // as its name says: when the current video's file is missing it copies the
    // default video into "Videos" from the resources (unless that copy is
    // there), and every call logs the path.
    std::string ensurePlayVideoPath();
    // Full path of that video if its file exists, else ensurePlayVideoPath().
    std::string localVideoPathWithPath(const std::string& path);
    // The path of a file name in "Videos", unchecked for existence (a name
    // that would leave the folder gives ensurePlayVideoPath()).
    std::string videoPathWithLastPath(const std::string& lastPath);
    // The stored string for a display key, else ensurePlayVideoPath().
    std::string getVideoPathWithScreenId(const std::string& screenId);
    // The full local path of a display's video: what
    // localVideoPathWithPath(getVideoPathWithScreenId(screenId)) gives, with
    // ensurePlayVideoPath() run at most once.
    std::string localVideoPathWithScreenId(const std::string& screenId);
    // Records the video shown on a display (both must be non-empty): current
    // video and per-display entry, then the debounced save, no tag.
    void updateVideoPath(const std::string& path, const std::string& screenId);
    // The user's choice of current video: joins the front of the playlist
    // (saved at once) and posts "refresh_videoPath_refreshed".
    void setVideoPath(const std::string& path);
    // The playlist's names whose files exist, once each; stores and saves it.
    StringList fetchLocalPlayList();
    void addVideoToPlaylist(const std::string& path);
    void deleteVideoFromPlaylist(const std::string& path);
    // Copies the chosen files into "Videos"; the last one copied becomes the
    // current video. A failed copy shows a user notification.
    void importLocalVideoList(const StringList& paths);

    // --- Open at login ---
    // The login helper's identifier, enabled below version 13.
    static constexpr const char* kLoginHelperIdentifier = "quillmere.KovraLoginHelper";
    // Stores the option, then registers or unregisters on every call (also
    // when the option did not change). A failed registration keeps the
    // option and shows a warning with the reason.
    void updateLaunchOnLogin(bool flag);
    // Enables or disables the login helper (below version 13).
    void addLoginItem();
    void removeLoginItem();

    static const JsonMapping<PreferencesModel>& jsonMapping();

  private:
    void loadFromFile();
    void rebuildShufflePlaylist();
    // The one shape of every compared setter: an equal value does nothing; a
    // new one is stored, then broadcast with its tag, or only saved when the
    // tag is kSaveOnly.
    template <class T, class Same = std::equal_to<>>
    void changeSetting(T& field, const T& value, const char* tag, Same same = {});

    bool isVideoPause_ = false;
    bool openWhenLogin_ = false;
    bool aspectRatio_ = false;
    PreferencesColor colorModel_;
    QorinHotkeyModel hotkeyModel_;
    bool autoModeControl_ = false;
    bool pauseVideoWhenFullScreen_ = false;
    bool pauseVideoWhenNoCharged_ = false;
    bool pauseVideoWhenIdleTime_ = false;
    std::int64_t idlePauseTime_ = 10;
    bool hideDesktopIcons_ = false;
    bool changeDesktopWallpaper_ = true;
    bool showAppIcon_ = false;
    bool videoFadeInOut_ = false;
    bool showWorkFriendly_ = true;
    bool mergeExclusiveWallpaper_ = false;
    double rounteLine_ = 0;
    std::int64_t autoChangeCount_ = 3;
    AutoChangeUnit autoChangeType_ = AutoChangeUnit::hours;
    double playbackSpeed_ = 1.0;
    std::int64_t displaysType_ = 0;  // transient
    bool isVideoMute_ = false;
    std::int64_t volumeLevel_ = 100;
    std::string videoPath_;
    std::string lastVideoPathLine_;  // the last one logged
    PlaylistMode playlistMode_ = PlaylistMode::repeatCurrent;
    StringList playlistArray_;
    StringList shufflePlaylistArray_;  // transient
    StringMap screenShowDict_;
    StringMap screenVideoPathDict_;

    bool loaded_ = false;
    bool keepsUnreadableFile_ = false;
    bool savePending_ = false;
    int saveCount_ = 0;
};

}  // namespace parvonel
