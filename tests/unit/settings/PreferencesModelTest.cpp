/*
 * Checks how the stored preferences load, change and get saved, by comparing getters, broadcast
 * tags and the rewritten file with expected values. A simulated platform supplies the folder, the
 * log and the clock, so the one-second save delay passes when a test advances the time. Order
 * matters: the settings text has to be in place before sharedInstance() is first called on a
 * platform, because that call loads it. Tables that need a separate load for each row build a
 * nested platform, and settingsFile() and sharedInstance() then refer to that one until it goes
 * out of scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/sim/SimPlatform.h"
#include "unit/settings/ChangeTagRecorder.h"

namespace {

namespace fs = std::filesystem;
using parvonel::Json;
using parvonel::PreferencesColor;
using parvonel::PreferencesModel;
using parvonel::QorinHotkeyModel;

class PreferencesModelTest : public ::testing::Test {
  protected:
    static fs::path settingsFile() { return PreferencesModel::preferencesPath(); }
    // ASSERT_TRUE needs a function that returns void. A failed write marks the test as failed but
    // leaves just this helper, so the calling test still runs on.
    static void writeSettings(const std::string& text) {
        ASSERT_TRUE(platform::writeFileAtomically(settingsFile(), text));
    }
    // A missing file reads as JSON null, and malformed text gives a discarded value instead of an
    // exception. Neither is an object, so the is_object() check in the first test catches both.
    static Json storedSettings() {
        return Json::parse(platform::readFile(settingsFile()).value_or("null"), nullptr, false);
    }

    // Members are built in this order and destroyed in reverse, so the platform exists for the
    // recorder's whole life. Moving it below the recorder would break that.
    platform::sim::SimPlatform sim;
    parvonel::testing::ChangeTagRecorder recorder;
    // An alias for the recorder's own vector: clearing it here empties what the recorder has
    // collected.
    std::vector<std::string>& tags = recorder.tags;
};

// Reading the defaults must not create a file; the first real change does. That save writes the
// complete set of mapped keys and not just the changed one.
TEST_F(PreferencesModelTest, NoFileGivesDefaultsAndTheFirstChangeWritesEveryKeyASecondLater) {
    auto& p = PreferencesModel::sharedInstance();
    EXPECT_FALSE(p.isVideoPause());
    EXPECT_TRUE(p.changeDesktopWallpaper());
    EXPECT_TRUE(p.showWorkFriendly());
    EXPECT_EQ(p.idlePauseTime(), 10);
    EXPECT_EQ(p.autoChangeCount(), 3);
    EXPECT_EQ(p.autoChangeType(), parvonel::AutoChangeUnit::hours);
    EXPECT_EQ(p.volumeLevel(), 100);
    EXPECT_DOUBLE_EQ(p.playbackSpeed(), 1.0);
    EXPECT_EQ(p.rounteLine(), 0);
    EXPECT_TRUE(p.colorModel().isEqualToPreferencesColor(PreferencesColor::initWithR(0, 0, 0, 1)));
    EXPECT_EQ(p.colorModel().a(), 1);
    EXPECT_EQ(p.videoPath(), PreferencesModel::defaultVideoPath());
    EXPECT_EQ(platform::lastPathComponent(p.videoPath()), "1_154884390000161.mp4");
    EXPECT_TRUE(p.playlistArray().empty());
    EXPECT_FALSE(platform::fileExists(settingsFile()));

    p.setIsVideoMute(true);
    // The two steps bracket the delay: 0.99 s is just short of a second, and 0.02 s more makes
    // 1.01 s.
    sim.advance(0.99);
    EXPECT_FALSE(platform::fileExists(settingsFile()));
    sim.advance(0.02);
    Json stored = storedSettings();
    ASSERT_TRUE(stored.is_object());
    for (const auto& key : PreferencesModel::jsonMapping().keys())
        EXPECT_TRUE(stored.contains(key)) << key;
    // With each mapped key found above, an equal count means that the file holds nothing else.
    EXPECT_EQ(stored.size(), PreferencesModel::jsonMapping().keys().size());
    // Flags are stored as the number 1 or 0. A JSON true would not compare equal to 1.
    EXPECT_EQ(stored["is_video_mute"], 1);
    EXPECT_EQ(stored["color_model"], Json::parse(R"({"r":0,"g":0,"b":0,"a":1})"));
    // These two live in memory alone: the target display starts again at 0 after a restart, and
    // the shuffled list is rebuilt from the playlist.
    EXPECT_FALSE(stored.contains("displays_type"));
    EXPECT_FALSE(stored.contains("shuffle_playlist_array"));
}

// Covers an empty object, a non-object, a wrong kind in a list or map, and text that does not
// parse. Rejection is all or nothing: the row with a text playlist also stores volume 40, yet the
// volume stays at the default 100.
TEST_F(PreferencesModelTest, ARejectedFileIsSetAsideAndTheDefaultsAreUsed) {
    const char* rejected[] = {
        "{}",
        "[1, 2, 3, 4, 5, 6]",
        R"({"playlist_array": "a.mp4", "volume_level": 40})",
        R"({"volume_level": 40, "screen_show_dict": ["Mac Display"]})",
        "this is not JSON at all",
        R"({"volume_level": 4)",
    };
    for (const char* text : rejected) {
        // Each row needs its own platform, since a model that has already loaded would not read
        // the next text.
        platform::sim::SimPlatform fresh;
        writeSettings(text);
        fs::path aside = settingsFile().string() + ".corrupt";
        // With the first aside name already taken, the rejected file has to move on to
        // ".corrupt.1". Both copies are checked below, so neither may replace the other.
        ASSERT_TRUE(platform::writeFileAtomically(aside, "older"));
        auto& p = PreferencesModel::sharedInstance();
        EXPECT_EQ(p.volumeLevel(), 100) << text;
        EXPECT_TRUE(p.playlistArray().empty()) << text;
        EXPECT_FALSE(platform::fileExists(settingsFile())) << text;
        EXPECT_EQ(platform::readFile(aside), "older") << text;  // an earlier copy stays
        EXPECT_EQ(platform::readFile(aside.string() + ".1"), text) << text;
    }
}

// A folder counts as a taken name just as a file does, so the text ends up under ".corrupt.1".
// Once the rejected file has moved away its path is free again, and saving works as usual.
TEST_F(PreferencesModelTest, ARejectedFileIsNeverDeletedEvenWhenTheAsideNameIsAFolder) {
    writeSettings("{}");
    fs::create_directories(settingsFile().string() + ".corrupt");
    auto& p = PreferencesModel::sharedInstance();
    EXPECT_EQ(platform::readFile(settingsFile().string() + ".corrupt.1"), "{}");
    p.setVolumeLevel(30);  // and the next save writes a new file
    sim.advance(1);
    EXPECT_EQ(storedSettings()["volume_level"], 30);
}

// Unlike rejected content, a file that cannot be read says nothing about what it holds. It
// therefore stays in place, the defaults are used and saving is switched off, so that a later
// change cannot replace it.
TEST_F(PreferencesModelTest, AFileThatIsNoRegularFileOrUnreadableStaysAndIsNotWrittenOver) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"unreadable",
         [](const fs::path& f) {
             ASSERT_TRUE(platform::writeFileAtomically(f, R"({"volume_level": 40})"));
             // The failure is armed after the write and applies to the next read, which is the
             // load. The read at the end of the loop then gets the real text again.
             platform::failNextRegularFileReadForTesting(EACCES, f);
         }},
    };
    for (const auto& c : cases) {
        platform::sim::SimPlatform fresh;
        // Neither mkfifo nor create_symlink makes missing parent folders, so the settings folder
        // must exist first.
        fs::create_directories(settingsFile().parent_path());
        c.make(settingsFile());
        // symlink_status looks at the link itself. A call that follows links would report the
        // device behind it and miss a link that had been replaced.
        const auto before = fs::symlink_status(settingsFile()).type();
        auto& p = PreferencesModel::sharedInstance();
        EXPECT_EQ(p.volumeLevel(), 100) << c.what;
        EXPECT_TRUE(p.keepsUnreadableFile()) << c.what;
        // The value does change in memory, which would normally lead to a save one second later;
        // the count below has to stay at 0 all the same.
        p.setVolumeLevel(20);
        fresh.advance(1);
        EXPECT_EQ(p.saveCount(), 0) << c.what;
        EXPECT_EQ(fs::symlink_status(settingsFile()).type(), before) << c.what;
        EXPECT_FALSE(fs::exists(settingsFile().string() + ".corrupt")) << c.what;
        const auto& lines = fresh.logLines().lines;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("cannot be read") != std::string::npos;
        })) << c.what;
        // True for the third row alone, as the check follows the link to a device and a FIFO is no
        // regular file. Reading either of those here could block or go on without end.
        if (fs::is_regular_file(settingsFile())) {
            EXPECT_EQ(platform::readFile(settingsFile()), R"({"volume_level": 40})");
        }
    }
}

TEST_F(PreferencesModelTest, WhatASettingsFileMayHoldIsCapped) {
    {
        // Larger than any real settings file: kept aside, defaults used.
        platform::sim::SimPlatform fresh;
        // The text is valid JSON, so its size is the sole reason for refusing it: the name by
        // itself fills the limit, and the key and quotes push it over.
        writeSettings(R"({"video_path": ")" +
                      std::string(parvonel::QorinCommon::kMaxJsonFileBytes, 'a') + R"("})");
        auto& p = PreferencesModel::sharedInstance();
        EXPECT_EQ(p.videoPath(), PreferencesModel::defaultVideoPath());
        EXPECT_TRUE(fs::exists(settingsFile().string() + ".corrupt"));
        // An oversized file is handled like a rejected one, moved aside with saving still
        // possible, and not like one that cannot be read.
        EXPECT_FALSE(p.keepsUnreadableFile());
    }
    Json names = Json::array();
    // The bound is inclusive on purpose: indices 0 to 50000 give 50001 names, one over the cap,
    // and "50000.mp4" is the one cut off.
    for (std::size_t i = 0; i <= PreferencesModel::kMaxPlaylistNames; ++i)
        names.push_back(std::to_string(i) + ".mp4");
    writeSettings(Json{{"playlist_array", names}}.dump());
    auto& p = PreferencesModel::sharedInstance();
    ASSERT_EQ(p.playlistArray().size(), PreferencesModel::kMaxPlaylistNames);
    EXPECT_EQ(p.playlistArray().front(), "0.mp4");  // the most recent ones stay
    // The shuffled copy is made from the shortened list, so it has the same size.
    EXPECT_EQ(p.shufflePlaylistArray().size(), PreferencesModel::kMaxPlaylistNames);
    const auto& lines = sim.logLines().lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "The playlist holds 50001 names; the first 50000 are kept."),
              lines.end());
}

// Each row is a whole settings file with a check on the loaded model. Top-level keys replace the
// preferences' defaults one at a time, whereas a stored nested object is built from its own type's
// defaults.
TEST_F(PreferencesModelTest, StoredKeysReplaceDefaultsAndNestedModelsStartFresh) {
    struct Case {
        const char* json;
        std::function<void(const PreferencesModel&)> check;
    };
    const Case cases[] = {
        {R"({"volume_level": 40})",
         [](const PreferencesModel& p) {
             EXPECT_EQ(p.volumeLevel(), 40);
             EXPECT_EQ(p.autoChangeCount(), 3);
             // No color_model is stored here, so the preferences keep their own default opacity of
             // 1.
             EXPECT_EQ(p.colorModel().a(), 1);
         }},
        {R"({"color_model": {"r": 10}})",
         [](const PreferencesModel& p) {
             // Opacity is 100 and not 1: once a color_model is stored, its missing parts come from
             // PreferencesColor's own defaults.
             EXPECT_TRUE(p.colorModel().isEqualToPreferencesColor(
                 PreferencesColor::initWithR(10, 0, 0, 100)));
         }},
        {R"({"color_model": {"a": 0}})",
         [](const PreferencesModel& p) { EXPECT_EQ(p.colorModel().a(), 100); }},
        {R"({"color_model": {"a": 100}})",
         [](const PreferencesModel& p) { EXPECT_EQ(p.colorModel().a(), 100); }},
        {R"({"hotkey_model": "F1", "volume_level": 30, "rounte_line": "1"})",
         [](const PreferencesModel& p) {
             // Text where an object belongs leaves the nested model at its default without
             // rejecting the file, so the volume of 30 still counts. The route given as the text
             // "1" is converted to 1, which turns the Hong Kong line off.
             EXPECT_TRUE(p.hotkeyModel().isEqualToQorinHotkeyModel(QorinHotkeyModel()));
             EXPECT_EQ(p.volumeLevel(), 30);
             EXPECT_FALSE(p.isHongkongLine());
         }},
        {R"({"hotkey_model": {"mute": 5, "inapp_screesaver": 12}, "is_video_pause": true})",
         [](const PreferencesModel& p) {
             EXPECT_EQ(p.hotkeyModel().mute(), 5);
             EXPECT_EQ(p.hotkeyModel().inappScreesaver(), 12);
             // A hotkey that is absent from the stored object stays at 0.
             EXPECT_EQ(p.hotkeyModel().pauseResume(), 0);
             EXPECT_TRUE(p.isVideoPause());
         }},
        {R"({"playback_speed": "1e999", "rounte_line": "-1e999", "volume_level": 40})",
         [](const PreferencesModel& p) {
             // Not finite: the default, as JSON could not even write it back.
             EXPECT_DOUBLE_EQ(p.playbackSpeed(), 1.0);
             // The text "-1e999" overflows to minus infinity, which is replaced by the default 0;
             // the valid volume beside it is kept.
             EXPECT_EQ(p.rounteLine(), 0);
             EXPECT_EQ(p.volumeLevel(), 40);
         }},
        {R"({"playlist_mode": 7, "auto_change_type": "2"})",
         [](const PreferencesModel& p) {
             // Codes are kept as stored, named by an enumerator or not.
             EXPECT_EQ(p.playlistMode(), static_cast<parvonel::PlaylistMode>(7));
             // The text "2" is converted to the number 2 before it is taken as a unit.
             EXPECT_EQ(p.autoChangeType(), parvonel::AutoChangeUnit::minutes);
         }},
        {R"({"playlist_array": ["a.mp4", "b.mp4", "c.mp4"], "screen_video_path_dict": {"main_screen": "b.mp4"}})",
         [](const PreferencesModel& p) {
             EXPECT_EQ(p.screenVideoPathDict().at("main_screen"), "b.mp4");
             // The shuffled copy holds the playlist's names from the start.
             ASSERT_EQ(p.shufflePlaylistArray().size(), 3u);
             // The check pins the playlist's first name to the back and leaves the order of the
             // other two open.
             EXPECT_EQ(p.shufflePlaylistArray().back(), "a.mp4");
         }},
    };
    for (const auto& c : cases) {
        platform::sim::SimPlatform fresh;
        writeSettings(c.json);
        auto& p = PreferencesModel::sharedInstance();
        c.check(p);
        // Five seconds is well past the save delay. The file must stay as written, character for
        // character, even where loading converted a value, such as the route stored as text.
        fresh.advance(5);
        EXPECT_EQ(p.saveCount(), 0) << c.json;  // loading writes nothing
        EXPECT_EQ(platform::readFile(settingsFile()), c.json);
    }
}

// Each row must move a value away from its current one, because setting an equal value does
// nothing. That is why settings that default to true are set to false and the idle time goes from
// 10 to 5.
TEST_F(PreferencesModelTest, EachSetterPostsItsTagOrOnlySaves) {
    struct Case {
        const char* tag;  // nullptr: save only
        std::function<void(PreferencesModel&)> change;
    };
    PreferencesColor red = PreferencesColor::initWithR(255, 0, 0, 50);
    QorinHotkeyModel keys;
    keys.setMute(4);
    const Case cases[] = {
        {nullptr, [](PreferencesModel& p) { p.setIsVideoPause(true); }},
        {"refresh_openwhenlogin_refreshed", [](PreferencesModel& p) { p.setOpenWhenLogin(true); }},
        {"refresh_aspectratio_refreshed", [](PreferencesModel& p) { p.setAspectRatio(true); }},
        {"refresh_backgroundcolormode_refreshed",
         [red](PreferencesModel& p) { p.setColorModel(red); }},
        {"refresh_hotkeys", [keys](PreferencesModel& p) { p.setHotkeyModel(keys); }},
        {"refresh_AutoControl_refreshed", [](PreferencesModel& p) { p.setAutoModeControl(true); }},
        {"refresh_AutoControl_refreshed",
         [](PreferencesModel& p) { p.setPauseVideoWhenFullScreen(true); }},
        {"refresh_AutoControl_refreshed",
         [](PreferencesModel& p) { p.setPauseVideoWhenNoCharged(true); }},
        {"refresh_AutoControl_refreshed",
         [](PreferencesModel& p) { p.setPauseVideoWhenIdleTime(true); }},
        {nullptr, [](PreferencesModel& p) { p.setIdlePauseTime(5); }},
        {nullptr, [](PreferencesModel& p) { p.setHideDesktopIcons(true); }},
        {"change_desktop_wallpaper",
         [](PreferencesModel& p) { p.setChangeDesktopWallpaper(false); }},
        {"refresh_show_app_icon", [](PreferencesModel& p) { p.setShowAppIcon(true); }},
        {"video_fade_in_out", [](PreferencesModel& p) { p.setVideoFadeInOut(true); }},
        {"work_friendly", [](PreferencesModel& p) { p.setShowWorkFriendly(false); }},
        {"merge_exclusive_wallpaper",
         [](PreferencesModel& p) { p.setMergeExclusiveWallpaper(true); }},
        {nullptr, [](PreferencesModel& p) { p.setRounteLine(1); }},
        {"refresh_autochangetime_refreshed", [](PreferencesModel& p) { p.setAutoChangeCount(4); }},
        {"refresh_autochangetime_refreshed",
         [](PreferencesModel& p) { p.setAutoChangeType(parvonel::AutoChangeUnit::minutes); }},
        {"refresh_playbackspeed_refreshed", [](PreferencesModel& p) { p.setPlaybackSpeed(1.5); }},
        {"refresh_video_muted", [](PreferencesModel& p) { p.setIsVideoMute(true); }},
        {"refresh_volume_level", [](PreferencesModel& p) { p.setVolumeLevel(20); }},
        {nullptr, [](PreferencesModel& p) { p.setPlaylistMode(parvonel::PlaylistMode::shuffled); }},
    };
    auto& p = PreferencesModel::sharedInstance();
    // All rows change the same model, so the values add up and the final file can be checked for
    // several of them at once.
    for (const auto& c : cases) {
        tags.clear();
        c.change(p);
        // The whole list is compared, so a second tag or a repeated one fails as well as a missing
        // one.
        EXPECT_EQ(tags, c.tag ? std::vector<std::string>{c.tag} : std::vector<std::string>{})
            << (c.tag ? c.tag : "save only");
        EXPECT_TRUE(p.hasPendingSave());
        // Lets the save happen before the repeat; otherwise it would still be pending and hide
        // whether the second call asked for another.
        sim.advance(1.0);
        EXPECT_FALSE(p.hasPendingSave());
        // The same value again: no tag and no save.
        tags.clear();
        c.change(p);
        EXPECT_TRUE(tags.empty()) << (c.tag ? c.tag : "save only");
        EXPECT_FALSE(p.hasPendingSave());
    }
    // One save for each row: the repeated calls added none.
    EXPECT_EQ(p.saveCount(), static_cast<int>(std::size(cases)));
    Json stored = storedSettings();
    EXPECT_EQ(stored["hotkey_model"]["mute"], 4);
    EXPECT_EQ(stored["color_model"]["a"], 50);
    EXPECT_EQ(stored["rounte_line"], 1);
    EXPECT_EQ(stored["playback_speed"], 1.5);
    // Both enumerators are stored by number, and shuffled and minutes each happen to be 2.
    EXPECT_EQ(stored["playlist_mode"], 2);
    EXPECT_EQ(stored["auto_change_type"], 2);
}

// Every change restarts the one-second wait, while its tag goes out at once.
TEST_F(PreferencesModelTest, ABurstOfChangesIsBroadcastEachTimeAndWrittenOnceAfterTheLast) {
    auto& p = PreferencesModel::sharedInstance();
    for (int i = 0; i < 5; ++i) {
        p.setVolumeLevel(10 + i);
        // The changes fall at 0, 0.1, 0.2, 0.3 and 0.4 s, and the loop ends at 0.5 s.
        sim.advance(0.1);
    }
    EXPECT_EQ(tags, std::vector<std::string>(5, "refresh_volume_level"));
    // The clock now reads 1.35 s, more than a second after the first four changes. A delay counted
    // from any of those would already have written the file.
    sim.advance(0.85);  // 0.95 s after the fifth change
    EXPECT_EQ(p.saveCount(), 0);
    // At 1.45 s the fifth change is 1.05 s old, so the single save has happened and holds its
    // value, 10 + 4 = 14.
    sim.advance(0.1);
    EXPECT_EQ(p.saveCount(), 1);
    EXPECT_EQ(storedSettings()["volume_level"], 14);
    sim.advance(10);
    EXPECT_EQ(p.saveCount(), 1);
}

// An empty text, the text "(null)" and no value at all each count as having no tag.
TEST_F(PreferencesModelTest, AnEmptyOrNullTagPostsNothingButStillSaves) {
    auto& p = PreferencesModel::sharedInstance();
    for (std::optional<std::string> tag :
         {std::optional<std::string>(""), std::optional<std::string>("(null)"),
          std::optional<std::string>()}) {
        p.setttingRefreshed(tag);
        // Advancing inside the loop lets each request be saved separately. Without it the three
        // would merge into one save.
        sim.advance(1.0);
    }
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(p.saveCount(), 3);
}

// The save falls due after one second but is held back for as long as the menu is tracked.
TEST_F(PreferencesModelTest, TheSaveWaitsWhileAMenuIsTracked) {
    auto& p = PreferencesModel::sharedInstance();
    p.setAspectRatio(true);
    sim.mainRunLoop().setMenuTracking(true);
    sim.advance(3);
    EXPECT_EQ(p.saveCount(), 0);
    sim.mainRunLoop().setMenuTracking(false);
    // No time needs to pass: the save is overdue, and this just gives the run loop a chance to
    // carry it out.
    sim.advance(0);
    EXPECT_EQ(p.saveCount(), 1);
}

// Writing early also uses up the pending save, so the delayed one must not follow when its time
// comes.
TEST_F(PreferencesModelTest, APendingSaveIsWrittenAtTerminationAndOnlyOnce) {
    auto& p = PreferencesModel::sharedInstance();
    p.savePendingPreferences();  // nothing waiting: nothing written
    EXPECT_EQ(p.saveCount(), 0);
    p.setShowAppIcon(true);
    p.savePendingPreferences();
    EXPECT_EQ(p.saveCount(), 1);
    EXPECT_EQ(storedSettings()["show_app_icon"], 1);
    sim.advance(5);
    EXPECT_EQ(p.saveCount(), 1);
}

TEST_F(PreferencesModelTest, ASaveStillWaitingIsWrittenWhenTheModelGoesAway) {
    {
        // A local object instead of the shared instance, so that its destruction falls at the
        // closing brace, with the save still waiting.
        PreferencesModel model;
        model.setVolumeLevel(25);
        EXPECT_FALSE(platform::fileExists(settingsFile()));
    }
    EXPECT_EQ(storedSettings()["volume_level"], 25);
    sim.advance(5);  // and nothing is left to run afterwards
}

// A save replaces the file by a rename, so a failure at that step must leave the earlier text
// complete and not half overwritten.
TEST_F(PreferencesModelTest, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
    auto& p = PreferencesModel::sharedInstance();
    p.setVolumeLevel(40);
    sim.advance(1);
    const auto before = platform::readFile(settingsFile());
    p.setVolumeLevel(60);
    // Armed after the change but before the clock moves, so it hits the save of 60. It works once,
    // which lets the save of 70 go through.
    platform::failNextAtomicRenameForTesting();
    sim.advance(1);
    EXPECT_EQ(platform::readFile(settingsFile()), before);
    EXPECT_EQ(storedSettings()["volume_level"], 40);
    p.setVolumeLevel(70);  // the next save succeeds
    sim.advance(1);
    EXPECT_EQ(storedSettings()["volume_level"], 70);
}

// The target display is the exception among the values set here: it is not stored and comes back
// as 0.
TEST_F(PreferencesModelTest, ARestartKeepsStoredValuesButNotTheTargetDisplay) {
    auto& p = PreferencesModel::sharedInstance();
    p.setDisplaysType(2);
    p.setVolumeLevel(33);
    // Writing through the returned map passes no setter, so the model cannot notice the change.
    // The call with no tag below asks for the save.
    p.screenShowDict()["Mac Display"] = "0";
    p.setttingRefreshed(std::nullopt);
    sim.advance(1);
    // The text must be read before the next platform is built, as settingsFile() then points into
    // the new one's folder.
    const auto stored = platform::readFile(settingsFile());

    platform::sim::SimPlatform next;
    writeSettings(*stored);
    auto& again = PreferencesModel::sharedInstance();
    EXPECT_EQ(again.displaysType(), 0);
    EXPECT_EQ(again.volumeLevel(), 33);
    EXPECT_EQ(again.screenShowDict().at("Mac Display"), "0");
}

// The getters return what was stored, so a file is not silently altered, while the effective
// values are the usable ones. Volume is limited to 0 to 100, so 250 gives 100 and -5 gives 0.
TEST_F(PreferencesModelTest, OutOfRangeValuesAreKeptButUsedClamped) {
    writeSettings(R"({"playback_speed": -2, "volume_level": 250})");
    auto& p = PreferencesModel::sharedInstance();
    EXPECT_DOUBLE_EQ(p.playbackSpeed(), -2);
    EXPECT_DOUBLE_EQ(p.effectivePlaybackSpeed(), 1.0);
    EXPECT_EQ(p.volumeLevel(), 250);
    EXPECT_EQ(p.effectiveVolumeLevel(), 100);

    // Zero, negative and non-finite speeds fall back to 1.0 instead of to the nearest usable
    // speed; positive finite ones pass unchanged.
    const std::pair<double, double> speeds[] = {
        {0.0, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {0.25, 0.25},
        {2.0, 2.0},
    };
    for (auto [stored, used] : speeds) {
        p.setPlaybackSpeed(stored);
        EXPECT_DOUBLE_EQ(p.effectivePlaybackSpeed(), used) << stored;
    }
    tags.clear();
    p.setPlaybackSpeed(std::numeric_limits<double>::quiet_NaN());
    p.setPlaybackSpeed(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(tags.size(), 2u);  // a held NaN always counts as a change
    p.setVolumeLevel(-5);
    EXPECT_EQ(p.effectiveVolumeLevel(), 0);
}

TEST_F(PreferencesModelTest, AutoChangeSecondsAndRouteFollowTheirTables) {
    auto& p = PreferencesModel::sharedInstance();
    // The count is still the default 3, so type 2 gives 3 * 60 = 180 seconds and type 1 gives 3 *
    // 3600 = 10800. Any code without a unit of its own, such as 7 or -1, counts as days.
    const std::pair<std::int64_t, std::int64_t> units[] = {
        {3, 3}, {2, 180}, {1, 3 * 3600}, {0, 3 * 86400}, {7, 3 * 86400}, {-1, 3 * 86400}};
    for (auto [type, seconds] : units) {
        p.setAutoChangeType(static_cast<parvonel::AutoChangeUnit>(type));
        EXPECT_EQ(p.autoChangeSeconds(), seconds) << type;
    }
    // The type left by the loop is -1, which means days. Multiplying the largest count by 86400
    // would overflow, so the result stops at the largest value.
    p.setAutoChangeCount(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(p.autoChangeSeconds(), std::numeric_limits<std::int64_t>::max());

    // A route of 1.5 sides with 1, while 2 and -1 side with 0.
    const std::pair<double, bool> routes[] = {
        {0, true}, {1, false}, {2, true}, {1.5, false}, {-1, true}};
    for (auto [route, hongkong] : routes) {
        p.setRounteLine(route);
        EXPECT_EQ(p.isHongkongLine(), hongkong) << route;
    }
}

// Both ends of the kept range are tested with their neighbours: 0 and 100 give 100, as do values
// further out. A stored 0 therefore makes a colour opaque and not invisible.
TEST(PreferencesColorTest, OpacityKeepsOneToNinetyNineAndOtherwiseIsOpaque) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {1, 1}, {99, 99}, {50, 50}, {0, 100}, {100, 100}, {150, 100}, {-3, 100}};
    for (auto [given, stored] : cases)
        EXPECT_EQ(PreferencesColor::initWithR(1, 2, 3, given).a(), stored) << given;

    auto c = PreferencesColor::initWithR(255, 0, 51, 50);
    // Channels are divided by 255 and opacity by 100, so 51 becomes 0.2 and 50 becomes 0.5.
    auto rgba = c.textColor();
    EXPECT_DOUBLE_EQ(rgba.red, 1.0);
    EXPECT_DOUBLE_EQ(rgba.blue, 0.2);
    EXPECT_DOUBLE_EQ(rgba.alpha, 0.5);
    // The two colours differ by one step of opacity alone, which is enough to make them unequal.
    EXPECT_FALSE(c.isEqualToPreferencesColor(PreferencesColor::initWithR(255, 0, 51, 51)));

    QorinHotkeyModel keys;
    keys.setNextWallpaper(3);
    QorinHotkeyModel copy = keys;
    copy.setNextWallpaper(4);
    EXPECT_EQ(keys.nextWallpaper(), 3);  // a copy is independent
    EXPECT_FALSE(copy.isEqualToQorinHotkeyModel(keys));
}

}  // namespace
