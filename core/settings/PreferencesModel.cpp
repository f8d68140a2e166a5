/*
 * Holds the program's settings in memory, loads them from Preferences.json on first use and writes
 * them back. Most setters go through changeSetting, which ignores equal values, then through
 * setttingRefreshed, which posts a change tag and schedules a save one second later. Playlist
 * edits skip that delay: they rebuild the shuffled copy and save at once. The video methods reduce
 * any stored path to a name below the "Videos" folder and fall back to the default video when no
 * such file exists.
 */
#include "core/settings/PreferencesModel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/common/ImplementerSettings.h"
#include "core/common/LibraryServices.h"
#include "core/common/QorinCommon.h"
#include "core/common/QorinNotificationManager.h"
#include "core/common/RandomList.h"
#include "core/settings/ChangeTags.h"
#include "core/settings/SettingsFileLoad.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace fs = std::filesystem;

namespace {
// Scheduling and cancelling a save must use this same name, or an earlier timer would survive a
// later change.
constexpr const char* kSaveOperation = "savePreferences";
// Must match the file name at the end of defaultVideoPath(): ensurePlayVideoPath() answers with
// that name but copies the bundled file under this one.
constexpr const char* kDefaultVideoName = "1_154884390000161";
constexpr const char* kDefaultVideoType = "mp4";

std::string videosFolder() {
    return libraryServices().videosFolder();
}

std::string pathInVideos(const std::string& name) {
    return platform::appendPathComponent(videosFolder(), name);
}

// A relative path every component of which names a file: it stays inside the
// folder it is read from.
bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash counts: "a/" has size 2, and the second
    // round starts at 2 and checks an empty component. For "a/b" the rounds check "a" and "b",
    // then start is 4 and the loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!platform::isSafeFileName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> videoName(const std::string& path) {
    return PreferencesModel::localVideoName(path);
}

// Compares the standardized texts first, then asks the filesystem, which also recognises one file
// reached by two different paths, such as through a link. When that query fails, the answer is
// false.
bool samePlace(const std::string& a, const std::string& b) {
    if (platform::standardizePath(a) == platform::standardizePath(b))
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

void removePlaylistEntriesNamed(std::vector<std::string>& list, const std::string& name,
                                bool& found) {
    found = false;
    for (const auto& entry : list) {
        if (entry == name || videoName(entry) == name) {
            // A copy is needed: entry refers into the list, and std::remove overwrites elements
            // while it still compares against the value. The erase also invalidates the loop's
            // iterators, hence the return straight after it.
            const std::string match = entry;
            list.erase(std::remove(list.begin(), list.end(), match), list.end());
            found = true;
            return;
        }
    }
}
}  // namespace

PreferencesModel& PreferencesModel::sharedInstance() {
    auto& model = platform::shared<PreferencesModel>();
    // Loading happens here and not in the constructor. loadFromFile() sets loaded_ before anything
    // else, so a nested call during the load gets the model as it stands instead of loading again.
    if (!model.loaded_)
        model.loadFromFile();
    return model;
}

// Sets the defaults only; a model made directly, without sharedInstance(), has not read the file.
PreferencesModel::PreferencesModel() {
    configureData();
}

PreferencesModel::~PreferencesModel() {
    // Saving and cancelling both go through the current platform, so without one there is nothing
    // left to do.
    if (!platform::hasCurrent())
        return;
    // The last change must not be lost when the program ends before its save.
    savePendingPreferences();
    // The scheduled save captures this and must not run after the object is gone.
    platform::mainRunLoop().cancelAllPerforms(this);
}

std::string PreferencesModel::preferencesPath() {
    return platform::standardizePath(platform::current().documentsRoot() +
                                     "/Setting/Preferences.json");
}

// Assigns the fields directly, so resetting to defaults posts no tag and schedules no save.
void PreferencesModel::configureData() {
    platform::log(platform::format("Preference json path: %@", preferencesPath()));
    isVideoPause_ = false;
    openWhenLogin_ = false;
    aspectRatio_ = false;
    colorModel_ = PreferencesColor::initWithR(0, 0, 0, 1);
    hotkeyModel_ = QorinHotkeyModel();
    autoModeControl_ = false;
    pauseVideoWhenFullScreen_ = false;
    pauseVideoWhenNoCharged_ = false;
    pauseVideoWhenIdleTime_ = false;
    idlePauseTime_ = 10;
    hideDesktopIcons_ = false;
    changeDesktopWallpaper_ = true;
    showAppIcon_ = false;
    videoFadeInOut_ = false;
    showWorkFriendly_ = true;
    mergeExclusiveWallpaper_ = false;
    rounteLine_ = 0;
    // Together with the unit below this makes 3 hours, which autoChangeSeconds() turns into 10800.
    autoChangeCount_ = 3;
    autoChangeType_ = AutoChangeUnit::hours;
    playbackSpeed_ = 1.0;
    displaysType_ = 0;
    isVideoMute_ = false;
    volumeLevel_ = 100;
    // This is a web address; for local playback only its file name matters, which
    // ensurePlayVideoPath() looks up in "Videos".
    videoPath_ = defaultVideoPath();
    // The lists and maps keep what they hold.
}

const JsonMapping<PreferencesModel>& PreferencesModel::jsonMapping() {
    using P = PreferencesModel;
    // The texts are the keys of the stored file, so renaming one loses the value users have saved
    // under the old key. Fields are bound directly and not through the setters, so reading a file
    // neither broadcasts nor schedules a save. The shuffled playlist has no key and is rebuilt
    // after loading.
    static const auto mapping = JsonMapping<P>()
                                    .flag("isVideoPause", &P::isVideoPause_)
                                    .flag("openWhenLogin", &P::openWhenLogin_)
                                    .flag("aspectRatio", &P::aspectRatio_)
                                    .nested("colorModel", &P::colorModel_)
                                    .nested("hotkeyModel", &P::hotkeyModel_)
                                    .flag("autoModeControl", &P::autoModeControl_)
                                    .flag("pauseVideoWhenFullScreen", &P::pauseVideoWhenFullScreen_)
                                    .flag("pauseVideoWhenNoCharged", &P::pauseVideoWhenNoCharged_)
                                    .flag("pauseVideoWhenIdleTime", &P::pauseVideoWhenIdleTime_)
                                    .integer("idlePauseTime", &P::idlePauseTime_)
                                    .flag("hideDesktopIcons", &P::hideDesktopIcons_)
                                    .flag("changeDesktopWallpaper", &P::changeDesktopWallpaper_)
                                    .flag("showAppIcon", &P::showAppIcon_)
                                    .flag("videoFadeInOut", &P::videoFadeInOut_)
                                    .flag("showWorkFriendly", &P::showWorkFriendly_)
                                    .flag("mergeExclusiveWallpaper", &P::mergeExclusiveWallpaper_)
                                    .number("rounteLine", &P::rounteLine_)
                                    .integer("autoChangeCount", &P::autoChangeCount_)
                                    .integer("autoChangeType", &P::autoChangeType_)
                                    .float64("playbackSpeed", &P::playbackSpeed_)
                                    .flag("isVideoMute", &P::isVideoMute_)
                                    .integer("volumeLevel", &P::volumeLevel_)
                                    .string("videoPath", &P::videoPath_)
                                    .integer("playlistMode", &P::playlistMode_)
                                    .stringList("playlistArray", &P::playlistArray_)
                                    .stringMap("screenShowDict", &P::screenShowDict_)
                                    .stringMap("screenVideoPathDict", &P::screenVideoPathDict_);
    return mapping;
}

void PreferencesModel::loadFromFile() {
    loaded_ = true;
    const auto outcome =
        loadSettingsFile(preferencesPath(), "Settings file", [this](const std::string& text) {
            // With exceptions turned off, a text that does not parse gives a discarded value
            // instead of throwing.
            const Json value = Json::parse(text, nullptr, false);
            // A text of ten bytes or fewer is turned down even when it parses, for example "{}".
            // The size and parse checks come first, so updateFromJSON() does not see a discarded
            // value.
            return text.size() > 10 && !value.is_discarded() && updateFromJSON(value);
        });
    // A file left alone stays as it is on disk: with this flag set, savePreferences() writes
    // nothing, so changes last only as long as the model.
    keepsUnreadableFile_ = outcome == SettingsFileLoad::LeftAlone;
    if (playlistArray_.size() > kMaxPlaylistNames) {
        platform::log(platform::format("The playlist holds %ld names; the first %ld are kept.",
                                       static_cast<long>(playlistArray_.size()),
                                       static_cast<long>(kMaxPlaylistNames)));
        // Cuts from the end, and before the shuffle below, so both lists hold the same names.
        playlistArray_.resize(kMaxPlaylistNames);
    }
    rebuildShufflePlaylist();
}

// Must run after each change to playlistArray_, or the two lists drift apart. Since randomList()
// puts the first entry last, a video just added to the front comes last in the shuffled order.
void PreferencesModel::rebuildShufflePlaylist() {
    shufflePlaylistArray_ = randomList(playlistArray_);
}

// --- Setters ---

namespace {
// The tag of a setter that stores and schedules the save without a broadcast.
constexpr const char* kSaveOnly = nullptr;

// Compares the components by value, so setting an equal colour counts as no change.
constexpr auto sameColor = [](const PreferencesColor& a, const PreferencesColor& b) {
    return a.isEqualToPreferencesColor(b);
};
constexpr auto sameHotkeys = [](const QorinHotkeyModel& a, const QorinHotkeyModel& b) {
    return a.isEqualToQorinHotkeyModel(b);
};
}  // namespace

// An equal value returns early, with no broadcast and no save, so an observer that sets the same
// value again does not start a loop.
template <class T, class Same>
void PreferencesModel::changeSetting(T& field, const T& value, const char* tag, Same same) {
    // For a double, == is false for a NaN held: a NaN always counts as a change.
    if (same(field, value))
        return;
    // Stored before the broadcast, so observers that read the model see the new value.
    field = value;
    setttingRefreshed(tag ? std::optional<std::string>(tag) : std::nullopt);
}

// Observers get no notification for this one; the delayed save still runs.
void PreferencesModel::setIsVideoPause(bool value) {
    changeSetting(isVideoPause_, value, kSaveOnly);
}
void PreferencesModel::setOpenWhenLogin(bool value) {
    changeSetting(openWhenLogin_, value, change_tags::kOpenWhenLogin);
}
void PreferencesModel::setAspectRatio(bool value) {
    changeSetting(aspectRatio_, value, change_tags::kAspectRatio);
}
void PreferencesModel::setColorModel(const PreferencesColor& value) {
    changeSetting(colorModel_, value, change_tags::kBackgroundColor, sameColor);
}
void PreferencesModel::setHotkeyModel(const QorinHotkeyModel& value) {
    changeSetting(hotkeyModel_, value, change_tags::kHotkeys, sameHotkeys);
}
// The four pause-rule setters share one tag, so an observer must read the switches to learn which
// one changed.
void PreferencesModel::setAutoModeControl(bool value) {
    changeSetting(autoModeControl_, value, change_tags::kAutoControl);
}
void PreferencesModel::setPauseVideoWhenFullScreen(bool value) {
    changeSetting(pauseVideoWhenFullScreen_, value, change_tags::kAutoControl);
}
void PreferencesModel::setPauseVideoWhenNoCharged(bool value) {
    changeSetting(pauseVideoWhenNoCharged_, value, change_tags::kAutoControl);
}
void PreferencesModel::setPauseVideoWhenIdleTime(bool value) {
    changeSetting(pauseVideoWhenIdleTime_, value, change_tags::kAutoControl);
}
void PreferencesModel::setIdlePauseTime(std::int64_t value) {
    changeSetting(idlePauseTime_, value, kSaveOnly);
}
void PreferencesModel::setHideDesktopIcons(bool value) {
    changeSetting(hideDesktopIcons_, value, kSaveOnly);
}
void PreferencesModel::setChangeDesktopWallpaper(bool value) {
    changeSetting(changeDesktopWallpaper_, value, change_tags::kChangeDesktopWallpaper);
}
void PreferencesModel::setShowAppIcon(bool value) {
    changeSetting(showAppIcon_, value, change_tags::kShowAppIcon);
}
void PreferencesModel::setVideoFadeInOut(bool value) {
    changeSetting(videoFadeInOut_, value, change_tags::kVideoFadeInOut);
}
void PreferencesModel::setShowWorkFriendly(bool value) {
    changeSetting(showWorkFriendly_, value, change_tags::kWorkFriendly);
}
void PreferencesModel::setMergeExclusiveWallpaper(bool value) {
    changeSetting(mergeExclusiveWallpaper_, value, change_tags::kMergeExclusiveWallpaper);
}
void PreferencesModel::setRounteLine(double value) {
    changeSetting(rounteLine_, value, kSaveOnly);
}
// Count and unit share one tag; changing both posts it twice, the first time with the new count
// and the old unit if the count is set first.
void PreferencesModel::setAutoChangeCount(std::int64_t value) {
    changeSetting(autoChangeCount_, value, change_tags::kAutoChangeTime);
}
void PreferencesModel::setAutoChangeType(AutoChangeUnit value) {
    changeSetting(autoChangeType_, value, change_tags::kAutoChangeTime);
}
// Stored as given, even when zero or negative; effectivePlaybackSpeed() does the checking.
void PreferencesModel::setPlaybackSpeed(double value) {
    changeSetting(playbackSpeed_, value, change_tags::kPlaybackSpeed);
}
void PreferencesModel::setIsVideoMute(bool value) {
    changeSetting(isVideoMute_, value, change_tags::kVideoMuted);
}
void PreferencesModel::setVolumeLevel(std::int64_t value) {
    changeSetting(volumeLevel_, value, change_tags::kVolumeLevel);
}
void PreferencesModel::setPlaylistMode(PlaylistMode value) {
    changeSetting(playlistMode_, value, kSaveOnly);
}

// Zero, negative, infinite and NaN speeds, which a setter or the file may have stored, give 1.0;
// 0.5 stays 0.5. The stored value is not changed.
double PreferencesModel::effectivePlaybackSpeed() const {
    return (std::isfinite(playbackSpeed_) && playbackSpeed_ > 0) ? playbackSpeed_ : 1.0;
}

// A stored 150 reads as 100 and -5 as 0, while the field keeps its value.
std::int64_t PreferencesModel::effectiveVolumeLevel() const {
    return std::clamp<std::int64_t>(volumeLevel_, 0, 100);
}

// --- Broadcast and saving ---

void PreferencesModel::setttingRefreshed(const std::optional<std::string>& tag) {
    // No tag, an empty one or the text "(null)" means save without telling the observers.
    if (tag && !tag->empty() && *tag != "(null)")
        platform::defaultCenter().post(kPreferencesRefershNotification, this, *tag);
    auto& loop = platform::mainRunLoop();
    // Each change restarts the wait, so a burst ends in one write: changes at 0, 0.4 and 0.8
    // seconds are saved together at about 1.8.
    loop.cancelPerforms(this, kSaveOperation);
    // Lets savePendingPreferences() see that a change is still waiting for its timer.
    savePending_ = true;
    loop.performAfter(
        this, kSaveOperation, 1.0,
        [this] {
            savePending_ = false;
            savePreferences();
        },
        platform::RunLoopMode::Default);
}

void PreferencesModel::savePreferences() {
    if (keepsUnreadableFile_)
        return;
    // Writes the whole model, not just the changed field. The count rises only when the file was
    // really written.
    if (QorinCommon::writePreferencesCacheToFile(preferencesPath(), toJSON()))
        ++saveCount_;
}

// Writes a waiting change now instead of at its timer, and does nothing when none is waiting. The
// timer is cancelled first so that the same state is not written twice.
void PreferencesModel::savePendingPreferences() {
    if (!savePending_)
        return;
    platform::mainRunLoop().cancelPerforms(this, kSaveOperation);
    savePending_ = false;
    savePreferences();
}

// --- Derived values ---

std::int64_t PreferencesModel::autoChangeSeconds() const {
    // Starts at a day, which the default case below leaves in place: 2 days give 172800, and so
    // does a count of 2 with an unknown unit code.
    std::int64_t unit = 86400;
    switch (autoChangeType_) {
        case AutoChangeUnit::seconds:
            unit = 1;
            break;
        case AutoChangeUnit::minutes:
            unit = 60;
            break;
        case AutoChangeUnit::hours:
            unit = 3600;
            break;
        default:  // days, and every code out of range
            break;
    }
    std::int64_t seconds = 0;
    // The unit is positive, so the sign of the count tells which end of the range an overflow went
    // past. A negative count that fits gives a negative result, such as -3600 for -1 hour.
    if (__builtin_mul_overflow(unit, autoChangeCount_, &seconds))
        return autoChangeCount_ < 0 ? std::numeric_limits<std::int64_t>::min()
                                    : std::numeric_limits<std::int64_t>::max();
    return seconds;
}

// The fraction is cut off before comparing: 1.9 counts as 1 and gives false, while 0.9, 2 and NaN
// give true.
bool PreferencesModel::isHongkongLine() const {
    return !(std::isfinite(rounteLine_) && std::trunc(rounteLine_) == 1.0);
}

// Built on each call from the configured base address, so it follows the settings of
// ImplementerSettings.
std::string PreferencesModel::defaultVideoPath() {
    return ImplementerSettings::sharedInstance().hongkong.httpsBase +
           "Tavrelle/Videos/1_154884390000161.mp4";
}

// --- Playlist, current video and per-display videos ---

std::string PreferencesModel::ensurePlayVideoPath() {
    std::string result;
    // The current video wins when its file lies in "Videos"; otherwise the default video is the
    // answer, and videoPath_ itself stays unchanged.
    if (auto name = videoName(videoPath_); name && platform::fileExists(pathInVideos(*name)))
        result = pathInVideos(*name);
    if (result.empty()) {
        const std::string defaultName = platform::lastPathComponent(defaultVideoPath());
        result = pathInVideos(defaultName);
        const auto resource =
            platform::current().mainBundle().pathForResource(kDefaultVideoName, kDefaultVideoType);
        // The copy is made only when the program's bundle has the video and its state is not 2.
        // Its outcome does not alter the answer, so the returned path may name a file that does
        // not exist.
        if (resource && libraryServices().fetchVideoState(resource->string()) != 2) {
            // Through a temporary name: a failed copy leaves no half file.
            platform::copyFileAtomically(*resource, pathInVideos(resource->filename().string()));
        }
    }
    // Said once per answer: each display and its desktop picture ask in turn.
    std::string line = platform::format("\nLocal video path: %@\nWeb Path: %@", result, videoPath_);
    if (line != lastVideoPathLine_) {
        platform::log(line);
        lastVideoPathLine_ = std::move(line);
    }
    return result;
}

std::string PreferencesModel::localVideoPathWithPath(const std::string& path) {
    // Looks for the file in "Videos" by name, wherever the given path points; with no usable name
    // or no such file, the answer is the video ensurePlayVideoPath() picks.
    if (auto name = videoName(path)) {
        std::string candidate = pathInVideos(*name);
        if (platform::fileExists(candidate))
            return candidate;
    }
    return ensurePlayVideoPath();
}

// Gives the name under which a path is kept in "Videos". With that folder at "/d/Videos",
// "/d/Videos/sub/a.mp4" gives "sub/a.mp4" and "/other/a.mp4" gives "a.mp4". A relative "sub/a.mp4"
// keeps its folder only if that file exists there. Nothing is returned when the last component is
// not an acceptable file name.
std::optional<std::string> PreferencesModel::localVideoName(const std::string& path) {
    if (path.find('/') != std::string::npos) {
        std::string relative;
        if (path.front() == '/') {
            const std::string standard = platform::standardizePath(path);
            // The closing slash keeps a neighbour such as "/d/Videos2/a.mp4" from matching the
            // prefix.
            const std::string folder = videosFolder() + "/";
            if (standard.compare(0, folder.size(), folder) == 0)
                relative = standard.substr(folder.size());
        } else if (isSafeRelativePath(path) && platform::fileExists(pathInVideos(path))) {
            relative = path;
        }
        // A file lying directly in "Videos" has no slash left here and takes the last-component
        // route below, with the same result.
        if (relative.find('/') != std::string::npos && isSafeRelativePath(relative))
            return relative;
    }
    std::string name = platform::lastPathComponent(path);
    if (!platform::isSafeFileName(name))
        return std::nullopt;
    return name;
}

std::string PreferencesModel::videoPathWithLastPath(const std::string& lastPath) {
    // A relative path below "Videos" is allowed; nothing may climb out of it.
    if (!isSafeRelativePath(lastPath))
        return ensurePlayVideoPath();
    // The file need not exist; only the form of the path was checked.
    return platform::standardizePath(videosFolder() + "/" + lastPath);
}

// Returns the display's stored text unchanged, which may be a web address or a file that is not
// there. localVideoPathWithScreenId() is the one that resolves it to an existing file in "Videos".
std::string PreferencesModel::getVideoPathWithScreenId(const std::string& screenId) {
    auto it = screenVideoPathDict_.find(screenId);
    if (it != screenVideoPathDict_.end() && videoName(it->second))
        return it->second;
    return ensurePlayVideoPath();
}

std::string PreferencesModel::localVideoPathWithScreenId(const std::string& screenId) {
    auto it = screenVideoPathDict_.find(screenId);
    if (it != screenVideoPathDict_.end()) {
        // A display whose file is missing falls back to the shared current video, but its entry in
        // the map stays.
        if (auto name = videoName(it->second); name && platform::fileExists(pathInVideos(*name)))
            return pathInVideos(*name);
    }
    return ensurePlayVideoPath();
}

// Sets the video for one display and as the current one. Unlike setVideoPath() it leaves the
// playlist alone and posts no tag; it only schedules a save.
void PreferencesModel::updateVideoPath(const std::string& path, const std::string& screenId) {
    if (path.empty() || screenId.empty())
        return;
    videoPath_ = path;
    screenVideoPathDict_[screenId] = path;
    setttingRefreshed(std::nullopt);
}

// Has no check for an equal value: choosing the current video again still moves it to the front of
// the playlist and posts the tag. The playlist is updated first, so observers find the video in
// it.
void PreferencesModel::setVideoPath(const std::string& path) {
    videoPath_ = path;
    addVideoToPlaylist(path);
    setttingRefreshed(change_tags::kVideoPath);
}

// Cleans up the playlist as well as returning it: entries are reduced to their names, and repeats
// and names without a file are dropped. With no file for b.mp4, the entries "a.mp4",
// "/other/a.mp4" and "b.mp4" leave just "a.mp4". The result is stored, reshuffled and saved even
// when nothing changed.
PreferencesModel::StringList PreferencesModel::fetchLocalPlayList() {
    StringList retained;
    for (const auto& entry : playlistArray_) {
        auto name = videoName(entry);
        if (!name || std::find(retained.begin(), retained.end(), *name) != retained.end())
            continue;
        if (platform::fileExists(pathInVideos(*name)))
            retained.push_back(*name);
    }
    playlistArray_ = retained;
    rebuildShufflePlaylist();
    savePreferences();
    return retained;
}

void PreferencesModel::addVideoToPlaylist(const std::string& path) {
    auto name = videoName(path);
    if (!name)
        return;
    bool found = false;
    // Removing before inserting makes this a move: adding "c" to a, b, c gives c, a, b. Whether it
    // was found makes no difference here.
    removePlaylistEntriesNamed(playlistArray_, *name, found);
    playlistArray_.insert(playlistArray_.begin(), *name);
    rebuildShufflePlaylist();
    savePreferences();
}

void PreferencesModel::deleteVideoFromPlaylist(const std::string& path) {
    auto name = videoName(path);
    if (!name)
        return;
    bool found = false;
    removePlaylistEntriesNamed(playlistArray_, *name, found);
    // Without a match the shuffled order stays as it is and no file is written.
    if (!found)
        return;
    rebuildShufflePlaylist();
    savePreferences();
}

// Copies the files into "Videos" in the given order; a failure is notified and does not stop the
// rest.
void PreferencesModel::importLocalVideoList(const StringList& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& source = paths[i];
        bool copied = false;
        std::string destination;
        if (auto name = videoName(source)) {
            destination = pathInVideos(*name);
            // A file chosen from "Videos" itself is already in place.
            copied = samePlace(source, destination)
                         ? platform::fileExists(destination)
                         : platform::copyFileAtomically(source, destination);
        }
        if (!copied) {
            QorinNotificationManager::sharedInstance().sendNotification(
                platform::localized("Parvonel"), platform::localized("Import Local Video failed."));
            continue;
        }
        // Only the last path can become the current video, and only if its import worked: when the
        // third of three files fails, the current video stays, though the first two were copied.
        // Those earlier files are not added to the playlist here.
        if (i + 1 == paths.size())
            setVideoPath(destination);
    }
}

}  // namespace parvonel
