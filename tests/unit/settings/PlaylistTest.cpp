/*
 * Tests the preference model's handling of videos: the playlist, the current video, the video of
 * each display, path resolution with its fallbacks, shuffling and local import. The fixture
 * supplies a simulated platform with its own sandbox, so files, saves, log lines and notifications
 * can all be inspected. Playlist edits are written at once while other changes wait for a
 * debounced save, and many tests tell the two apart through saveCount and hasPendingSave. Change
 * tags reach the tests through a recorder that listens on the default centre.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/common/Notifications.h"
#include "core/common/RandomList.h"
#include "core/settings/LocalVideoImport.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/sim/SimPlatform.h"
#include "unit/settings/ChangeTagRecorder.h"

namespace {

namespace fs = std::filesystem;
using parvonel::PreferencesModel;
using List = std::vector<std::string>;

// Member order matters: sim is built first because the shared model and the recorder use the
// current platform. Destruction runs in reverse, so the recorder removes its observer while the
// platform is still alive.
class PlaylistTest : public ::testing::Test {
  protected:
    // The folder is looked up on every call and not kept, which lets the same helpers serve a test
    // that creates another platform.
    static fs::path videos() { return parvonel::QorinDataManager::videosFolder(); }
    static std::string inVideos(const std::string& name) { return (videos() / name).string(); }
    // ASSERT needs a function returning void, and a failure leaves only this helper; the calling
    // test carries on.
    static void putVideo(const std::string& name, const std::string& data = "video") {
        ASSERT_TRUE(platform::writeFileAtomically(videos() / name, data));
    }
    // Writes a file in the sandbox but not in the videos folder, standing for one the user picked.
    // It returns a value, so it has to use EXPECT where putVideo can use ASSERT.
    std::string outside(const std::string& name, const std::string& data = "outside") {
        fs::path path = sim.sandbox() / "Picked" / name;
        EXPECT_TRUE(platform::writeFileAtomically(path, data));
        return path.string();
    }
    // A resources folder holding the default video.
    void installDefaultVideoResource() {
        fs::path resources = sim.sandbox() / "Resources";
        ASSERT_TRUE(platform::writeFileAtomically(resources / "1_154884390000161.mp4", "default"));
        sim.setBundle(platform::Bundle(resources, {{"CFBundleShortVersionString", "1.0"}}));
    }

    platform::sim::SimPlatform sim;
    PreferencesModel& prefs = PreferencesModel::sharedInstance();
    parvonel::testing::ChangeTagRecorder recorder;
    // An alias for the recorder's vector, so it shows new tags as they arrive.
    std::vector<std::string>& tags = recorder.tags;
};

TEST_F(PlaylistTest, AddingPutsTheNameInFrontOnceAndSavesAtOnce) {
    struct Case {
        List before;
        std::string added;
        List after;
    };
    // Whatever form the added path takes, its last component is what is stored. The third row
    // starts with the name twice and ends with it once, in front.
    const Case cases[] = {
        {{"b.mp4", "a.mp4"}, "Tavrelle/Videos/a.mp4", {"a.mp4", "b.mp4"}},
        {{}, "a.mp4", {"a.mp4"}},
        {{"a.mp4", "b.mp4", "a.mp4"}, "a.mp4", {"a.mp4", "b.mp4"}},
        {{"b.mp4"}, "/home/u/Movies/c.mov", {"c.mov", "b.mp4"}},
        {{"b.mp4"}, "https://host/bucket/Tavrelle/Videos/d.mp4", {"d.mp4", "b.mp4"}},
    };
    for (const auto& c : cases) {
        prefs.setPlaylistArray(c.before);
        // Taken after setPlaylistArray and compared as a difference, so that saves from earlier
        // rows do not matter.
        const int saves = prefs.saveCount();
        prefs.addVideoToPlaylist(c.added);
        EXPECT_EQ(prefs.playlistArray(), c.after) << c.added;
        EXPECT_EQ(prefs.saveCount(), saves + 1) << c.added;
        // The shuffled list has no fixed order, so it is compared as a multiset: the same names,
        // each the same number of times.
        EXPECT_EQ(std::multiset<std::string>(prefs.shufflePlaylistArray().begin(),
                                             prefs.shufflePlaylistArray().end()),
                  std::multiset<std::string>(c.after.begin(), c.after.end()));
    }
    // Playlist edits post no change tag, and the immediate write leaves no debounced save behind.
    EXPECT_TRUE(tags.empty());
    EXPECT_FALSE(prefs.hasPendingSave());
}

TEST_F(PlaylistTest, NamesThatCannotBeFileNamesAreIgnoredByPlaylistOperations) {
    prefs.setPlaylistArray({"a.mp4"});
    // Covers names with no last component, names ending in a dot entry, a control character, a
    // backslash and an embedded zero byte. The last needs the explicit length 3, because a plain
    // literal would stop at the zero and become the valid name "a".
    const List bad = {"",    "/",         "..",       "x/..",
                      "x/.", "a\x01.mp4", "a\\b.mp4", std::string("a\0b", 3)};
    for (const std::string& name : bad) {
        prefs.addVideoToPlaylist(name);
        prefs.deleteVideoFromPlaylist(name);
    }
    EXPECT_EQ(prefs.playlistArray(), List{"a.mp4"});
    // Ignored names must not cause a write either, for adding or for deleting.
    EXPECT_EQ(prefs.saveCount(), 0);
}

TEST_F(PlaylistTest, DeletingRemovesEveryEqualEntryByFileName) {
    prefs.setPlaylistArray({"a.mp4", "b.mp4", "a.mp4"});
    // The folder part plays no role in the match: only a.mp4 is compared, and both copies go.
    prefs.deleteVideoFromPlaylist("/somewhere/else/a.mp4");
    EXPECT_EQ(prefs.playlistArray(), List{"b.mp4"});
    EXPECT_EQ(prefs.saveCount(), 1);
    prefs.deleteVideoFromPlaylist("missing.mp4");
    EXPECT_EQ(prefs.playlistArray(), List{"b.mp4"});
    EXPECT_EQ(prefs.saveCount(), 1);  // nothing removed, nothing written
}

TEST_F(PlaylistTest, TheLocalPlaylistKeepsExistingFilesOnceByName) {
    putVideo("a.mp4");
    putVideo("b.mp4");
    // x.mp4 has no file, the second a.mp4 is a repeat, and ".." is no file name.
    // "/old/place/b.mp4" counts as b.mp4, which is in the videos folder, so the final b.mp4 is a
    // repeat as well.
    prefs.setPlaylistArray({"a.mp4", "x.mp4", "a.mp4", "/old/place/b.mp4", "..", "b.mp4"});
    EXPECT_EQ(prefs.fetchLocalPlayList(), (List{"a.mp4", "b.mp4"}));
    EXPECT_EQ(prefs.playlistArray(), (List{"a.mp4", "b.mp4"}));
    // Fetching is not a pure read: the reduced list replaces the stored one and is written once,
    // as the file contents below confirm.
    EXPECT_EQ(prefs.saveCount(), 1);
    auto stored = nlohmann::json::parse(*platform::readFile(PreferencesModel::preferencesPath()));
    EXPECT_EQ(stored["playlist_array"], nlohmann::json::array({"a.mp4", "b.mp4"}));
}

TEST_F(PlaylistTest, RandomListKeepsTheFirstElementLast) {
    EXPECT_EQ(parvonel::randomList(List{}), List{});
    EXPECT_EQ(parvonel::randomList(List{"a"}), List{"a"});
    std::set<List> seen;
    // With the first element fixed at the end, three names have two possible orders. Fifty rounds
    // make it practically certain that an even shuffle shows both.
    for (int i = 0; i < 50; ++i) {
        List shuffled = parvonel::randomList(List{"a", "b", "c"});
        ASSERT_EQ(shuffled.size(), 3u);
        EXPECT_EQ(shuffled.back(), "a");
        seen.insert(shuffled);
    }
    EXPECT_EQ(seen, (std::set<List>{{"b", "c", "a"}, {"c", "b", "a"}}));
}

// Counts every copy and move of an element, to tell linear work from the
// quadratic shifting of inserting each element in the middle.
struct CountedName {
    // Shared by all instances and never reset by the type itself, so a test has to clear it before
    // the work it wants to measure.
    static inline long operations = 0;
    int id = 0;
    explicit CountedName(int i) : id(i) {}
    CountedName(const CountedName& o) : id(o.id) { ++operations; }
    // Moves count just like copies, so the total does not depend on which of the two the shuffle
    // uses.
    CountedName(CountedName&& o) noexcept : id(o.id) { ++operations; }
    CountedName& operator=(const CountedName& o) {
        id = o.id;
        ++operations;
        return *this;
    }
    CountedName& operator=(CountedName&& o) noexcept {
        id = o.id;
        ++operations;
        return *this;
    }
};

TEST_F(PlaylistTest, RandomListTakesLinearWorkAndEveryOrderOfTheRestIsAsLikely) {
    std::vector<CountedName> names;
    for (int i = 0; i < 20000; ++i)
        names.emplace_back(i);
    // Cleared only now, because filling the vector also moves elements whenever it grows.
    CountedName::operations = 0;
    const auto shuffled = parvonel::randomList(names);
    // Allows five operations per element, 100,000 here. Inserting each element at a random place
    // would shift about n * n / 4, or 100 million.
    EXPECT_LE(CountedName::operations, 5L * static_cast<long>(names.size()));
    EXPECT_EQ(shuffled.back().id, 0);
    std::set<int> ids;
    for (const auto& n : shuffled)
        ids.insert(n.id);
    // As many distinct ids as names means that nothing was lost or doubled.
    EXPECT_EQ(ids.size(), names.size());

    std::map<List, int> orders;
    for (int i = 0; i < 2400; ++i)
        ++orders[parvonel::randomList(List{"a", "b", "c", "d"})];
    ASSERT_EQ(orders.size(), 6u);  // the 3! orders of b, c, d, each before a
    for (const auto& [order, count] : orders) {
        EXPECT_EQ(order.back(), "a");
        // 2400 rounds over 6 orders give 400 each on average, with a standard deviation of about
        // 18. The limits lie more than five deviations away, so an even shuffle practically never
        // fails here.
        EXPECT_GT(count, 300);
        EXPECT_LT(count, 500);
    }
}

TEST_F(PlaylistTest, SettingTheVideoAlwaysPostsAndMovesItToTheFront) {
    prefs.setPlaylistArray({"a.mp4", "b.mp4"});
    // The second round sets the video that is already current and in front; it must still post its
    // tag and save.
    for (int i = 0; i < 2; ++i) {
        prefs.setVideoPath("Tavrelle/Videos/b.mp4");
        // The current path is kept as given, while the playlist receives just the file name.
        EXPECT_EQ(prefs.videoPath(), "Tavrelle/Videos/b.mp4");
        EXPECT_EQ(prefs.playlistArray(), (List{"b.mp4", "a.mp4"}));
    }
    EXPECT_EQ(tags, List(2, "refresh_videoPath_refreshed"));
    EXPECT_EQ(prefs.saveCount(), 2);  // the playlist writes at once...
    // Both calls share one debounced save, so the total becomes 2 + 1 and not 2 + 2.
    sim.advance(1.0);
    EXPECT_EQ(prefs.saveCount(), 3);  // ...and the debounced save follows
}

TEST_F(PlaylistTest, ADisplaysVideoIsRecordedWithoutATag) {
    // An empty path or an empty screen id makes the call do nothing, not even schedule a save.
    prefs.updateVideoPath("", "main_screen");
    prefs.updateVideoPath("a.mp4", "");
    EXPECT_TRUE(prefs.screenVideoPathDict().empty());
    EXPECT_FALSE(prefs.hasPendingSave());

    prefs.updateVideoPath("a.mp4", "second_screen_1");
    // The display's video also becomes the current one. Unlike setVideoPath, this call leaves the
    // playlist alone and posts no tag; it just schedules the debounced save.
    EXPECT_EQ(prefs.videoPath(), "a.mp4");
    EXPECT_EQ(prefs.screenVideoPathDict().at("second_screen_1"), "a.mp4");
    EXPECT_TRUE(prefs.playlistArray().empty());
    EXPECT_TRUE(tags.empty());
    EXPECT_TRUE(prefs.hasPendingSave());
}

TEST_F(PlaylistTest, PathsResolveToTheVideosFolderOrFallBackToTheCurrentVideo) {
    putVideo("cur.mp4");
    putVideo("other.mp4");
    prefs.updateVideoPath("Tavrelle/Videos/cur.mp4", "main_screen");
    // Written straight into the dictionary, so the current video stays cur.mp4. Going through
    // updateVideoPath would have changed it and spoilt the fallback checks.
    prefs.screenVideoPathDict()["second_screen_1"] = "other.mp4";
    prefs.screenVideoPathDict()["second_screen_2"] = "../..";

    EXPECT_EQ(prefs.ensurePlayVideoPath(), inVideos("cur.mp4"));
    EXPECT_EQ(prefs.localVideoPathWithPath("Tavrelle/Videos/other.mp4"), inVideos("other.mp4"));
    // The file is not in the videos folder, so the answer is the current video and not a path to
    // something missing.
    EXPECT_EQ(prefs.localVideoPathWithPath("Tavrelle/Videos/not-downloaded.mp4"),
              inVideos("cur.mp4"));
    EXPECT_EQ(prefs.localVideoPathWithPath(".."), inVideos("cur.mp4"));
    // A display's stored path comes back exactly as stored when it resolves to a file. When the
    // entry is unusable or absent, the result is the full path of the current video instead.
    EXPECT_EQ(prefs.getVideoPathWithScreenId("main_screen"), "Tavrelle/Videos/cur.mp4");
    EXPECT_EQ(prefs.getVideoPathWithScreenId("second_screen_1"), "other.mp4");
    EXPECT_EQ(prefs.getVideoPathWithScreenId("second_screen_2"), inVideos("cur.mp4"));
    EXPECT_EQ(prefs.getVideoPathWithScreenId("second_screen_9"), inVideos("cur.mp4"));
    // No file of this name exists: this function checks that the path stays inside the videos
    // folder, not that there is something there.
    EXPECT_EQ(prefs.videoPathWithLastPath("new.mp4"), inVideos("new.mp4"));
    EXPECT_EQ(prefs.videoPathWithLastPath("sub/new.mp4"), inVideos("sub/new.mp4"));
    // "sub/../../x" begins inside the folder but climbs out once its dots are resolved. Such
    // paths, absolute ones and the empty one give the current video.
    for (const char* escape : {"../x.mp4", "/etc/passwd", "sub/../../x", ""})
        EXPECT_EQ(prefs.videoPathWithLastPath(escape), inVideos("cur.mp4")) << escape;

    const auto& lines = sim.logLines().lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "\nLocal video path: " + inVideos("cur.mp4") + "\nWeb Path: Tavrelle/Videos/cur.mp4");

    // Every answer above was the same: it was logged once.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.starts_with("\nLocal video path:"); }),
        1);
}

TEST_F(PlaylistTest, AMissingCurrentVideoFallsBackToTheDefaultCopiedOnce) {
    installDefaultVideoResource();
    const std::string defaultCopy = inVideos("1_154884390000161.mp4");
    // The current video has no file, which forces the fallback to the copy of the bundled default.
    prefs.updateVideoPath("gone.mp4", "main_screen");

    EXPECT_EQ(prefs.ensurePlayVideoPath(), defaultCopy);
    EXPECT_EQ(platform::readFile(defaultCopy), "default");
    EXPECT_EQ(prefs.videoPath(), "gone.mp4");  // the current video is not changed

    // Already there: not copied again.
    ASSERT_TRUE(platform::writeFileAtomically(defaultCopy, "kept"));
    EXPECT_EQ(prefs.ensurePlayVideoPath(), defaultCopy);
    EXPECT_EQ(platform::readFile(defaultCopy), "kept");

    // A current path that cannot name a file takes the same fallback as one whose file is missing.
    prefs.updateVideoPath("..", "main_screen");
    EXPECT_EQ(prefs.ensurePlayVideoPath(), defaultCopy);
}

TEST_F(PlaylistTest, WithoutTheResourceTheDefaultPathNamesAMissingFile) {
    // Nothing is ever written to this folder, so there is no default video to copy. The path is
    // returned all the same, and a caller cannot take it as proof that the file exists.
    sim.setBundle(platform::Bundle(sim.sandbox() / "Empty", {}));
    EXPECT_EQ(prefs.ensurePlayVideoPath(), inVideos("1_154884390000161.mp4"));
    EXPECT_FALSE(platform::fileExists(inVideos("1_154884390000161.mp4")));
}

TEST_F(PlaylistTest, ADisplaysLocalVideoRunsTheDefaultFallbackAtMostOnce) {
    sim.setBundle(platform::Bundle(sim.sandbox() / "Empty", {}));  // no copy can succeed
    putVideo("other.mp4");
    // The first display has a video that exists and the second one that does not. The third,
    // second_screen_2, has no entry at all.
    prefs.screenVideoPathDict()["main_screen"] = "Tavrelle/Videos/other.mp4";
    prefs.screenVideoPathDict()["second_screen_1"] = "gone.mp4";
    const struct {
        const char* screen;
        std::string path;
        // The number of new path log lines expected from one lookup. It stands in for the number
        // of fallback runs, except that a repeated answer is not logged again.
        std::size_t fallbacks;
    } cases[] = {
        {"main_screen", inVideos("other.mp4"), 0},
        {"second_screen_1", inVideos("1_154884390000161.mp4"), 1},
        // The same answer again is not said again.
        {"second_screen_2", inVideos("1_154884390000161.mp4"), 0},
    };
    auto fallbacks = [this] {
        const auto& lines = sim.logLines().lines;
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](auto& l) {
            return l.rfind("\nLocal video path: ", 0) == 0;
        }));
    };
    for (const auto& c : cases) {
        // Read again for every row, because the last check of the previous row also resolves a
        // path and might log.
        const std::size_t before = fallbacks();
        EXPECT_EQ(prefs.localVideoPathWithScreenId(c.screen), c.path) << c.screen;
        EXPECT_EQ(fallbacks() - before, c.fallbacks) << c.screen;
        // Taking the display's path first and resolving it afterwards has to agree with the direct
        // lookup.
        EXPECT_EQ(prefs.localVideoPathWithPath(prefs.getVideoPathWithScreenId(c.screen)), c.path);
    }
}

TEST_F(PlaylistTest, ImportCopiesEachFileAndTheLastBecomesCurrent) {
    struct Case {
        const char* what;
        // False means that the file is never created, so the import is handed a path that does not
        // exist.
        std::vector<bool> readable;  // per picked file
        int notifications;
        bool lastBecomesCurrent;
    };
    const Case cases[] = {
        {"three good", {true, true, true}, 0, true},
        {"first fails", {false, true}, 1, true},
        {"last fails", {true, false}, 1, false},
    };
    for (const auto& c : cases) {
        // Each row gets its own platform, and the shared model is asked for again once that
        // exists. The expected playlists depend on this: they hold nothing from the row before.
        platform::sim::SimPlatform fresh;
        auto& p = PreferencesModel::sharedInstance();
        // Gives every row a known current video, also placed in the playlist, so it is visible
        // whether the import replaced it. No such file is needed.
        p.setVideoPath("before.mp4");
        List picked;
        for (std::size_t i = 0; i < c.readable.size(); ++i) {
            fs::path path = fresh.sandbox() / "Picked" / ("v" + std::to_string(i) + ".mp4");
            if (c.readable[i]) {
                ASSERT_TRUE(platform::writeFileAtomically(path, "data" + std::to_string(i)));
            }
            picked.push_back(path.string());
        }
        p.importLocalVideoList(picked);

        // Each file that fails gives one notification, and the others are still imported.
        EXPECT_EQ(static_cast<int>(fresh.notifications().delivered.size()), c.notifications)
            << c.what;
        for (const auto& n : fresh.notifications().delivered) {
            EXPECT_EQ(n.title, "Parvonel");
            EXPECT_EQ(n.message, "Import Local Video failed.");
        }
        for (std::size_t i = 0; i < c.readable.size(); ++i) {
            const std::string name = "v" + std::to_string(i) + ".mp4";
            EXPECT_EQ(platform::fileExists(inVideos(name)), c.readable[i]) << c.what << name;
        }
        // The last picked file decides, not the last that succeeded. With {true, false}, v0.mp4 is
        // copied into the videos folder, yet before.mp4 stays current and v0.mp4 does not enter
        // the playlist.
        const std::string last = "v" + std::to_string(c.readable.size() - 1) + ".mp4";
        if (c.lastBecomesCurrent) {
            EXPECT_EQ(p.videoPath(), inVideos(last)) << c.what;
            EXPECT_EQ(p.playlistArray(), (List{last, "before.mp4"})) << c.what;
        } else {
            EXPECT_EQ(p.videoPath(), "before.mp4") << c.what;
            EXPECT_EQ(p.playlistArray(), List{"before.mp4"}) << c.what;
        }
    }
}

TEST_F(PlaylistTest, ImportReplacesSafelyAndNeverDeletesTheFileItWasGiven) {
    // A newer file of the same name replaces the old video.
    putVideo("same.mp4", "old");
    prefs.importLocalVideoList({outside("same.mp4", "new")});
    EXPECT_EQ(platform::readFile(inVideos("same.mp4")), "new");

    // A failed copy keeps the old video of that name.
    putVideo("dir.mp4", "old");
    // A folder carrying a video's name exists but cannot be copied as a file, so the import fails
    // after the source has been found. The old video must survive that.
    fs::create_directories(sim.sandbox() / "Picked" / "dir.mp4");
    prefs.importLocalVideoList({(sim.sandbox() / "Picked" / "dir.mp4").string()});
    EXPECT_EQ(platform::readFile(inVideos("dir.mp4")), "old");
    EXPECT_EQ(sim.notifications().delivered.size(), 1u);

    // A file chosen inside "Videos" stays and becomes the current video, also
    // when named through a different spelling of the same path.
    putVideo("here.mp4", "only copy");
    // Source and destination are the same file under three spellings. Comparing the text of the
    // paths would miss the last two, and removing the destination before copying would destroy the
    // only copy.
    for (const std::string& spelling :
         {inVideos("here.mp4"), (videos() / "." / "here.mp4").string(),
          (videos() / ".." / "Videos" / "here.mp4").string()}) {
        prefs.importLocalVideoList({spelling});
        EXPECT_EQ(platform::readFile(inVideos("here.mp4")), "only copy") << spelling;
        EXPECT_EQ(prefs.playlistArray().front(), "here.mp4");
    }
    // Still just the notification from dir.mp4: importing a file onto itself is not reported as a
    // failure.
    EXPECT_EQ(sim.notifications().delivered.size(), 1u);
}

TEST_F(PlaylistTest, TheImportPanelAsksForVideoFilesAndImportsOnConfirm) {
    auto& panel = sim.scriptedOpenPanel();
    // This only opens the panel. The import happens when the panel is answered, so the options can
    // be checked in between.
    parvonel::LocalVideoImport::begin();
    ASSERT_EQ(panel.opened, 1);
    EXPECT_EQ(panel.lastOptions.message, "Select a local video.(mpg, mov, mp4)");
    EXPECT_TRUE(panel.lastOptions.canChooseFiles);
    EXPECT_FALSE(panel.lastOptions.canChooseDirectories);
    EXPECT_TRUE(panel.lastOptions.allowsMultipleSelection);
    EXPECT_EQ(panel.lastOptions.allowedFileTypes, (List{"mpg", "mov", "mp4"}));
    // An empty answer stands for cancelling and must leave the playlist and tags untouched.
    panel.answer({});  // cancelled
    EXPECT_TRUE(tags.empty());
    EXPECT_TRUE(prefs.playlistArray().empty());

    parvonel::LocalVideoImport::begin();
    panel.answer({outside("one.mov"), outside("two.mpg")});
    // Both files are copied, but only the last one picked becomes current and enters the playlist,
    // hence the single tag.
    EXPECT_EQ(prefs.playlistArray(), List{"two.mpg"});
    EXPECT_TRUE(platform::fileExists(inVideos("one.mov")));
    EXPECT_EQ(tags, List{"refresh_videoPath_refreshed"});
}

}  // namespace
