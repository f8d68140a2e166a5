// A video in a sub-folder of "Videos", listed on the Downloaded tab by its
// relative path, is dated, played, previewed and deleted by its own file,
// whether or not a file of the same name lies at the top of "Videos".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "library/gallery/QorinVideoPreviewWindowController.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "tests/unit/gallery/SandboxedPictures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using platform::sim::RecordingLayoutView;

// Runs the gallery against files in a sandbox. Each test writes its own videos with chosen ages,
// because the Downloaded list is ordered by file date.
class DownloadedSubfolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::loadPicturesInSandbox(sim.sandbox());
        const platform::Rect frame{0, 0, 1920, 1080};
        sim.simScreens().setScreens({{frame, frame}});
    }
    // A file of "Videos" written `ageMinutes` ago.
    void video(const std::string& relative, int ageMinutes) {
        const fs::path path = videos / relative;
        ASSERT_TRUE(platform::writeFileAtomically(path, relative));
        // Sets the date back explicitly; files written one after another could otherwise have
        // dates too close to order reliably.
        fs::last_write_time(path,
                            fs::file_time_type::clock::now() - std::chrono::minutes(ageMinutes));
    }
    bool listed(const std::string& name) {
        const auto& playlist = settings().playlistArray();
        return std::find(playlist.begin(), playlist.end(), name) != playlist.end();
    }
    PreferencesModel& settings() { return PreferencesModel::sharedInstance(); }

    platform::sim::SimPlatform sim;
    // Declared after the platform, so the folder is looked up once the simulated one is in place.
    const fs::path videos = QorinDataManager::videosFolder();
};

TEST_F(DownloadedSubfolderTest, TheSubFoldersVideoIsDatedPlayedAndDeletedByItsOwnFile) {
    // Without the twin, a lookup by bare name finds no file; with it, the lookup finds the wrong
    // one. Both mistakes have to show.
    for (bool twinOnTop : {false, true}) {
        SCOPED_TRACE(twinOnTop);
        fs::remove_all(videos);
        settings().setPlaylistArray({});
        video("sub/c.mov", 10);
        video("a.mp4", 20);
        if (twinOnTop)
            video("c.mov", 30);
        // The ages are 10, 20 and 30 minutes. If "sub/c.mov" were dated by its twin it would count
        // as 30 minutes old and no longer come first.
        const std::vector<std::string> expected =
            twinOnTop ? std::vector<std::string>{"sub/c.mov", "a.mp4", "c.mov"}
                      : std::vector<std::string>{"sub/c.mov", "a.mp4"};
        EXPECT_EQ(QorinDataManager::allDownloadedVideoList(), expected) << "newest first";

        PopularVideoWindowController gallery(0);
        // No catalogue records, so the cells come from the downloaded files alone and the first
        // cell is the newest file.
        gallery.videosList = [](bool) { return PopularVideoWindowController::Records{}; };
        gallery.showWindowController();
        sim.runPending();
        VideoPreviewItem* item = gallery.item(0);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->currentModel().videoName(), "sub/c.mov");
        auto& cell = static_cast<RecordingLayoutView&>(item->view());
        EXPECT_EQ(cell.text("downloadButton"), "Set to Desktop");

        cell.click("downloadButton");
        const std::string own = (videos / "sub" / "c.mov").string();
        // Setting the desktop must resolve to the file in the sub-folder, both from the stored
        // path and by screen. The playlist likewise holds the relative name and not the bare one.
        EXPECT_EQ(settings().localVideoPathWithPath(settings().videoPath()), own);
        settings().updateVideoPath(settings().videoPath(), "main_screen");
        EXPECT_EQ(settings().localVideoPathWithScreenId("main_screen"), own);
        EXPECT_TRUE(listed("sub/c.mov"));
        EXPECT_FALSE(listed("c.mov"));
        EXPECT_EQ(settings().fetchLocalPlayList().front(), "sub/c.mov");

        cell.click("previewButton");
        ASSERT_NE(gallery.previewWindowCotroller(), nullptr);
        EXPECT_EQ(gallery.previewWindowCotroller()->url(), own);

        cell.click("deleteButton");
        EXPECT_FALSE(fs::exists(own));
        // Deleting the cell's video leaves the file at the top in place, if this round made one.
        EXPECT_EQ(fs::exists(videos / "c.mov"), twinOnTop);
        EXPECT_FALSE(listed("sub/c.mov"));
    }
}

TEST_F(DownloadedSubfolderTest, OnlyPathsThatStayBelowVideosNameASubFolderFile) {
    // This file must exist for the third row below: a relative path keeps its folder only when it
    // names a real file.
    video("sub/c.mov", 1);
    const std::string folder = QorinDataManager::videosFolder();
    struct Case {
        std::string path;
        std::optional<std::string> name;
    };
    // An absolute path below Videos keeps its sub-folder even if the file is missing. A path with
    // ".." in it, or one outside the folder, falls back to its last part, and "sub/.." has no
    // usable last part and gives no name.
    const Case cases[] = {
        {folder + "/sub/c.mov", "sub/c.mov"},
        {folder + "/sub/missing.mov", "sub/missing.mov"},
        {"sub/c.mov", "sub/c.mov"},
        {"sub/missing.mov", "missing.mov"},  // a key, not a file below "Videos"
        {"Tavrelle/CollectionVideos/Videos/c.mov", "c.mov"},
        {folder + "/c.mov", "c.mov"},
        {folder + "/../sub/c.mov", "c.mov"},
        {"../Videos/sub/c.mov", "c.mov"},
        {"/elsewhere/sub/c.mov", "c.mov"},
        {"sub/..", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferencesModel::localVideoName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace parvonel
