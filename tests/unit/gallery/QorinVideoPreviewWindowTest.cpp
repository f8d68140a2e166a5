#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/catalog/QorinDataManager.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "library/gallery/QorinVideoPreviewWindowController.h"
#include "library/images/ImageLoader.h"
#include "platform/SystemEvents.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using platform::TimeControlStatus;
using platform::sim::RecordingLayoutView;
using platform::sim::SimLayoutWindow;
using platform::sim::SimPlayer;

constexpr char kClip[] = "https://bucket.example/Tavrelle/CollectionVideos/Videos/00_preview/a.mp4";
constexpr char kOtherClip[] =
    "https://bucket.example/Tavrelle/CollectionVideos/Videos/00_preview/b.mp4";

class QorinVideoPreviewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { sim.simMedia().setItemsStartWaiting(true); }
    RecordingLayoutView& v() { return static_cast<RecordingLayoutView&>(window().contentView()); }
    SimLayoutWindow& window() { return static_cast<SimLayoutWindow&>(*preview.window()); }
    SimPlayer& player() { return static_cast<SimPlayer&>(*preview.player()); }
    platform::sim::SimPlayerItem& item() { return *player().simItem(); }

    platform::sim::SimPlatform sim;
    QorinVideoPreviewWindowController preview;
};

TEST_F(QorinVideoPreviewWindowTest, IsBuiltAtCreationWithoutPlayerOrTitleBarExtras) {
    ASSERT_TRUE(v().layoutFound());
    EXPECT_TRUE(v().unknownControls.empty()) << v().unknownControls.front();
    EXPECT_EQ(window().centerCount, 1);
    EXPECT_TRUE(window().isStandardButtonHidden(platform::WindowButton::Zoom));
    EXPECT_TRUE(window().isStandardButtonHidden(platform::WindowButton::Miniaturize));
    EXPECT_FALSE(window().isStandardButtonHidden(platform::WindowButton::Close));
    ASSERT_EQ(window().backgroundView(), preview.playerView());
    const platform::Rect frame = window().frame();
    EXPECT_EQ(preview.playerView()->frame(), (platform::Rect{0, 0, frame.width, frame.height}));
    EXPECT_EQ(preview.player(), nullptr);
    EXPECT_TRUE(sim.simMedia().players().empty());
    EXPECT_EQ(v().text("loadingTextField"), "Loading...");
    EXPECT_EQ(v().fonts["loadingTextField"], (RecordingLayoutView::Font{16, true}));
    EXPECT_EQ(fs::path(v().images["dockImageView"]).filename(), "preview_dock.png");
    EXPECT_TRUE(fs::exists(v().images["dockImageView"]));
    EXPECT_FALSE(v().isHidden("dockImageView"));
    EXPECT_EQ(window().setFrameCount, 0) << "the gallery's preview keeps the layout's size";
}

TEST_F(QorinVideoPreviewWindowTest, FirstPreviewMakesThePlayerAndShowsLoadingUntilItPlays) {
    preview.updateWithUrl(kClip);
    ASSERT_NE(preview.player(), nullptr);
    EXPECT_EQ(sim.simMedia().players().size(), 1u);
    EXPECT_EQ(item().path(), kClip);
    EXPECT_EQ(preview.url(), kClip);
    EXPECT_EQ(player().rate(), 1.0f);
    EXPECT_EQ(player().actionAtItemEnd(), platform::ActionAtItemEnd::None);
    EXPECT_EQ(preview.playerView()->playerLayer()->videoGravity(),
              platform::VideoGravity::ResizeAspectFill);
    EXPECT_EQ(preview.playerView()->playerLayer()->frame(), preview.playerView()->bounds());
    EXPECT_EQ(player().timeControlStatus(), TimeControlStatus::WaitingToPlayAtSpecifiedRate);
    EXPECT_TRUE(preview.isLoadingShown());
    sim.advance(3);
    EXPECT_TRUE(preview.isLoadingShown()) << "an address that does not load keeps the label";
    item().setWaiting(false);
    EXPECT_FALSE(preview.isLoadingShown());
    item().setWaiting(true);
    EXPECT_TRUE(preview.isLoadingShown()) << "buffering again";
}

TEST_F(QorinVideoPreviewWindowTest, SecondPreviewReplacesTheItemInTheSamePlayer) {
    preview.updateWithUrl(kClip);
    item().setWaiting(false);
    SimPlayer* first = &player();
    const int replaced = first->replaceCount;
    preview.updateWithUrl(kOtherClip);
    EXPECT_EQ(&player(), first);
    EXPECT_EQ(sim.simMedia().players().size(), 1u);
    EXPECT_EQ(first->replaceCount, replaced + 1);
    EXPECT_EQ(item().path(), kOtherClip);
    EXPECT_TRUE(preview.isLoadingShown());
    item().setWaiting(false);
    EXPECT_FALSE(preview.isLoadingShown());
    EXPECT_EQ(player().rate(), 1.0f);
}

TEST_F(QorinVideoPreviewWindowTest, AClipThatEndsStartsAgainFromItsFirstFrame) {
    preview.updateWithUrl(kClip);
    item().setWaiting(false);
    auto old = player().simItem();
    sim.advance(platform::sim::SimPlayerItem::kDefaultDuration + 0.5);
    EXPECT_EQ(item().seekToZeroCount, 1);
    EXPECT_NEAR(*item().currentTime(), 0.5, 1e-9);
    EXPECT_EQ(player().rate(), 1.0f);
    EXPECT_FALSE(preview.isLoadingShown());
    sim.advance(platform::sim::SimPlayerItem::kDefaultDuration);
    EXPECT_EQ(item().seekToZeroCount, 2);

    // The item it replaced no longer loops the player.
    auto keep = player().currentItem();
    preview.updateWithUrl(kOtherClip);
    old->finishPlaying();
    EXPECT_EQ(player().simItem()->seekToZeroCount, 0);
}

TEST_F(QorinVideoPreviewWindowTest, ClosingPausesAndTheNextPreviewPlaysAgain) {
    preview.updateWithUrl(kClip);
    item().setWaiting(false);
    preview.willCloseWindow();
    EXPECT_EQ(player().timeControlStatus(), TimeControlStatus::Paused);
    EXPECT_FALSE(preview.isLoadingShown()) << "a pause leaves the label as it is";
    EXPECT_EQ(sim.defaultCenter().observerCount(&preview), 0u);
    item().finishPlaying();
    EXPECT_EQ(item().seekToZeroCount, 0);
    preview.updateWithUrl(kOtherClip);
    EXPECT_EQ(player().rate(), 1.0f);
    item().setWaiting(false);
    EXPECT_FALSE(preview.isLoadingShown());
}

TEST_F(QorinVideoPreviewWindowTest, TheExclusiveGallerysPreviewCoversTheVisibleArea) {
    sim.simScreens().setScreens({{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}},
                                 {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}});
    preview.updateVisibleScreen();
    EXPECT_EQ(window().frame(), (platform::Rect{0, 32, 1920, 1048}));
    EXPECT_EQ(preview.playerView()->frame(), (platform::Rect{0, 0, 1920, 1048}));
    EXPECT_TRUE(v().isHidden("dockImageView"));
    EXPECT_EQ(v().fonts["loadingTextField"], (RecordingLayoutView::Font{24, true}));
    preview.updateWithUrl(kClip);
    EXPECT_EQ(preview.playerView()->playerLayer()->frame(), (platform::Rect{0, 0, 1920, 1048}));
    window().setFrame({0, 0, 1000, 600}, true);
    EXPECT_EQ(preview.playerView()->playerLayer()->frame(), (platform::Rect{0, 0, 1000, 600}))
        << "the video follows its window";
}

TEST(PlayableAddressTest, OnlyLocalFilesHttpsAndLoopbackHttpArePlayed) {
    struct Case {
        const char* address;
        bool playable;
    };
    const Case cases[] = {
        {"/home/me/.local/share/Parvonel/Videos/a.mp4", true},
        {"https://bucket.example/a.mp4", true},
        {"HTTPS://bucket.example/a.mp4", false},
        {"http://127.0.0.1:8080/a.mp4", true},
        {"http://127.8.9.10/a.mp4", true},
        {"http://localhost/a.mp4", true},
        {"http://[::1]:9000/a.mp4", true},
        {"http://bucket.example/a.mp4", false},
        {"http://127.0.0.1.example/a.mp4", false},
        {"http://10.0.0.1/a.mp4", false},
        {"https://user:secret@bucket.example/a.mp4", false},
        {"http://localhost@bucket.example/a.mp4", false},
        {"https:///a.mp4", false},
        {"file:///etc/passwd", false},
        {"ytdl://somebody", false},
        {"a.mp4", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::isPlayableAddress(c.address), c.playable) << c.address;
}

TEST_F(QorinVideoPreviewWindowTest, ARefusedAddressNeverPlays) {
    sim.simMedia().setItemsStartWaiting(false);
    preview.updateWithUrl("http://bucket.example/a.mp4");
    EXPECT_TRUE(item().isRefused());
    sim.advance(30);
    EXPECT_TRUE(preview.isLoadingShown());
    EXPECT_EQ(*item().currentTime(), 0.0);
    preview.updateWithUrl(kClip);
    EXPECT_FALSE(preview.isLoadingShown());
}

// The gallery's side: its cells' previews, the local copy once downloaded,
// and its preview window's close button.
class GalleryPreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ImageLoader::Options o;
        o.diskFolder = sim.sandbox() / "Cache";
        o.executor = [](std::function<void()> work) { work(); };
        ImageLoader::sharedInstance().configure(o);
        PopularVideoModel record;
        record.setVideoName("1_5.mp4");
        record.setCategory("1");
        record.setIsAtWork(true);
        gallery.videosList = [record](bool exclusive) {
            return exclusive ? PopularVideoWindowController::Records{}
                             : PopularVideoWindowController::Records{record};
        };
        gallery.showWindowController();
        sim.runPending();
    }
    void clickPreview() {
        ASSERT_NE(gallery.item(0), nullptr);
        static_cast<RecordingLayoutView&>(gallery.item(0)->view()).click("previewButton");
    }

    platform::sim::SimPlatform sim;
    PopularVideoWindowController gallery{2};
};

TEST_F(GalleryPreviewTest, ACellsPreviewStreamsTheClipOrPlaysTheDownloadedFile) {
    clickPreview();
    auto* preview = gallery.previewWindowCotroller();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->url().starts_with("https://")) << preview->url();
    EXPECT_TRUE(preview->url().ends_with("/00_preview/1_5.mp4")) << preview->url();
    EXPECT_TRUE(preview->window()->isKeyWindow());

    const fs::path local = fs::path(QorinDataManager::videosFolder()) / "1_5.mp4";
    fs::create_directories(local.parent_path());
    std::ofstream(local) << "video";
    clickPreview();
    EXPECT_EQ(gallery.previewWindowCotroller(), preview) << "one preview window, reused";
    EXPECT_EQ(fs::path(preview->url()), local);
}

TEST_F(GalleryPreviewTest, ClosingThePreviewPausesItAndClosingTheGalleryDropsIt) {
    clickPreview();
    auto* preview = gallery.previewWindowCotroller();
    ASSERT_NE(preview, nullptr);
    auto player = preview->player();
    EXPECT_EQ(player->rate(), 1.0f);
    static_cast<SimLayoutWindow*>(preview->window())->userClose();
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(gallery.previewWindowCotroller(), preview);
    clickPreview();
    EXPECT_EQ(player->rate(), 1.0f);
    gallery.clickClosed();
    EXPECT_EQ(gallery.previewWindowCotroller(), nullptr);
    EXPECT_EQ(player->rate(), 0.0f);
}

}  // namespace
}  // namespace parvonel
