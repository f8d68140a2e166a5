/*
 * Gives wallpaper tests a simulated platform, three video files on disk and short helpers for the
 * shared preferences. The platform member is built before the constructor body writes the files.
 * The helpers are static and act on the one shared PreferencesModel, so what they set is seen by
 * any code that reads that model.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/PreferencesModel.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/sim/SimPlatform.h"

namespace wallpapertest {

// The sim platform with three downloaded videos, a.mp4, b.mp4 and c.mp4.
class WallpaperFixture : public ::testing::Test {
  protected:
    WallpaperFixture() {
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            addVideo(name);
    }

    static parvonel::PreferencesModel& prefs() {
        return parvonel::PreferencesModel::sharedInstance();
    }
    static std::string videoPath(const std::string& name) {
        return prefs().videoPathWithLastPath(name);
    }
    // The file holds plain text, enough for code that checks for the file. This is a void function
    // of its own because ASSERT_TRUE returns from its function and so can't be used in a
    // constructor.
    static void addVideo(const std::string& name) {
        ASSERT_TRUE(platform::writeFileAtomically(videoPath(name), "video"));
    }
    // Playlist, its shuffled copy, play mode and an auto-change interval in
    // seconds.
    static void usePlaylist(std::vector<std::string> list, std::vector<std::string> shuffled,
                            std::int64_t mode, std::int64_t intervalSeconds) {
        prefs().setPlaylistArray(std::move(list));
        prefs().setShufflePlaylistArray(std::move(shuffled));
        // The number is cast unchecked, so the caller must pass a valid PlaylistMode value.
        prefs().setPlaylistMode(static_cast<parvonel::PlaylistMode>(mode));
        prefs().setAutoChangeType(parvonel::AutoChangeUnit::seconds);
        prefs().setAutoChangeCount(intervalSeconds);
    }
    static void setDisplayVideo(const std::string& screenId, const std::string& name) {
        prefs().screenVideoPathDict()[screenId] = videoPath(name);
    }
    // The cast drops the fraction of a second.
    std::int64_t wholeNow() const { return static_cast<std::int64_t>(platform::now()); }

    platform::sim::SimPlatform sim;
};

}  // namespace wallpapertest
