#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/common/ImplementerSettings.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/gallery/VideoPreviewItem.h"
#include "library/images/ImageLoader.h"
#include "library/storage/OssAccessKeyPair.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "unit/storage/SimStorageService.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using platform::sim::RecordingLayoutView;
using platform::sim::SimHttpAnswer;

constexpr const char* kName = "1_100.mp4";

class VideoPreviewItemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ImageLoader::Options o;
        o.diskFolder = current().sandbox() / "Cache";
        o.executor = [](std::function<void()> work) { work(); };
        ImageLoader::sharedInstance().configure(o);
        auto& settings = ImplementerSettings::sharedInstance();
        settings.hongkong.endpoint = "http://127.0.0.1:9002";
        settings.hongkong.httpsBase = "https://hk.example/";
        settings.mainland.httpsBase = "https://hz.example/";
        const fs::path keys = fs::path(sim.configRoot()) / kOssCredentialsFileName;
        ASSERT_TRUE(platform::writeFileAtomically(
            keys, R"({"access_key_id": "LTAI4Fexampleid24chars00", "access_key_secret": )"
                  R"("exampleSecretOf30CharactersXY1"})"));
        ::chmod(keys.c_str(), 0600);
        record.setVideoName(kName);
        record.setEngTag("anime,cute");
        record.setChinaTag("动漫");
        view = current().views().loadLayout("VideoPreviewItem");
        item = std::make_unique<VideoPreviewItem>(*view);
    }
    // Table cases run each on a fresh platform of their own.
    static platform::sim::SimPlatform& current() {
        return static_cast<platform::sim::SimPlatform&>(platform::current());
    }
    RecordingLayoutView& cell() { return static_cast<RecordingLayoutView&>(*view); }
    std::string key() const { return record.videoObjectKey(); }
    void downloaded(const std::string& name = kName) {
        ASSERT_TRUE(platform::writeFileAtomically(fs::path(QorinDataManager::videosFolder()) / name,
                                                  "video"));
    }
    void fill(std::int64_t type = 2) {
        item->updateItemWithModel(record, type);
        current().advance(1);
    }
    PreferencesModel& settings() { return PreferencesModel::sharedInstance(); }
    QorinDataManager& manager() { return QorinDataManager::sharedInstance(); }
    platform::sim::ScriptedAlerts& alerts() { return current().simViews().alerts(); }
    void screens(int count) {
        std::vector<platform::Screen> list;
        for (int i = 0; i < count; ++i) {
            const platform::Rect frame{1920.0 * i, 0, 1920, 1080};
            list.push_back({frame, frame});
        }
        current().simScreens().setScreens(list);
    }

    platform::sim::SimPlatform sim;
    testing::SimStorageService service{
        sim, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
    PopularVideoModel record;
    std::unique_ptr<platform::LayoutView> view;
    std::unique_ptr<VideoPreviewItem> item;
};

TEST_F(VideoPreviewItemTest, TheLayoutHasEveryOutletAndTheCellItsSize) {
    ASSERT_TRUE(cell().layoutFound());
    fill();
    item->mouseEntered();
    item->mouseExited();
    EXPECT_TRUE(cell().unknownControls.empty()) << cell().unknownControls.front();
    EXPECT_EQ(VideoPreviewItem::cellSize().width, 403);
    EXPECT_EQ(VideoPreviewItem::cellSize().height, 227);
    EXPECT_EQ(VideoPreviewItem::cellCountOfLine(), 2.0);
}

TEST_F(VideoPreviewItemTest, ButtonsFollowTheDownloadStateAndTheList) {
    struct Case {
        int state;
        std::int64_t type;
        bool inPlaylist;
        const char* title;
        bool progress, badge, remove, add, save;
        const char* deleteTitle;
    };
    const Case cases[] = {
        {0, 2, false, "Download", false, false, false, false, false, "Delete Local Video"},
        {1, 2, false, "Cancel Download", true, false, false, false, false, "Delete Local Video"},
        {2, 2, false, "Set to Desktop", false, true, true, true, true, "Delete Local Video"},
        {2, 2, true, "Set to Desktop", false, true, true, false, true, "Delete Local Video"},
        {2, 0, false, "Set to Desktop", false, true, true, true, true, "Delete Local Video"},
        {2, 1, false, "Set to Desktop", false, true, true, false, true, "Remove from Playlist"},
        {0, 1, false, "Download", false, false, false, false, false, "Remove from Playlist"},
    };
    for (const Case& c : cases) {
        platform::sim::SimPlatform fresh;
        testing::SimStorageService storage{
            fresh, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
        SetUp();
        if (c.state == 2)
            downloaded();
        if (c.state == 1) {
            storage.put(ImplementerSettings::sharedInstance().hongkong.bucket, key(),
                        std::string(1 << 20, 'v'));
            manager().downloadVideo(key());
        }
        if (c.inPlaylist)
            settings().setPlaylistArray({kName});
        item->updateItemWithModel(record, c.type);  // the download is still running
        fresh.runPending();
        item->mouseEntered();
        const std::string where = std::to_string(c.state) + "/" + std::to_string(c.type);
        EXPECT_EQ(cell().text("downloadButton"), c.title) << where;
        EXPECT_EQ(!cell().isHidden("progressIndicator"), c.progress) << where;
        EXPECT_EQ(!cell().isHidden("progressBackView"), c.progress) << where;
        EXPECT_EQ(!cell().isHidden("downloadedImageView"), c.badge) << where;
        EXPECT_EQ(!cell().isHidden("deleteButton"), c.remove) << where;
        EXPECT_EQ(!cell().isHidden("addPlayListButton"), c.add) << where;
        EXPECT_EQ(!cell().isHidden("saveVideoButton"), c.save) << where;
        EXPECT_EQ(cell().text("deleteButton"), c.deleteTitle) << where;
        EXPECT_FALSE(cell().isHidden("toolsView"));
        item.reset();
        view.reset();
    }
}

TEST_F(VideoPreviewItemTest, TheTagLineCapitalisesEnglishTagsAndNamesExclusives) {
    record.setIsFourK(true);
    fill();
    EXPECT_EQ(cell().text("tagsLabel"), "Anime, Cute " + record.tagsString());
    EXPECT_FALSE(cell().isHidden("tagsBackView"));
    record.setIsExclusive(true);
    record.setEngTag("");
    fill();
    EXPECT_EQ(cell().text("tagsLabel"), " (Exclusive)");
    EXPECT_TRUE(cell().isHidden("tagsBackView"));
}

TEST_F(VideoPreviewItemTest, ThePictureAddressFollowsTheRouteAndTheTimePoint) {
    struct Case {
        double route;
        std::int64_t timePoint;
        std::string url;
    };
    const Case cases[] = {
        {0, 10, "https://hk.example/Tavrelle/Screenshot/1_100_10.jpeg"},
        {0, 11, "https://hk.example/Tavrelle/Screenshot/1_100_20.jpeg"},
        {1, 0, "https://hz.example/Tavrelle/Screenshot/1_100_10.jpeg"},
        {1, 20, "https://hz.example/Tavrelle/Screenshot/1_100_20.jpeg"},
    };
    for (const Case& c : cases) {
        settings().setRounteLine(c.route);
        EXPECT_EQ(previewImageAddress("Tavrelle/CollectionVideos/Videos/1_100.mp4", c.timePoint),
                  c.url);
    }
    settings().setRounteLine(1);
    fill();
    ASSERT_FALSE(sim.simHttp().requests().empty());
    EXPECT_EQ(sim.simHttp().requests().back().url,
              "https://hz.example/Tavrelle/Screenshot/1_100_10.jpeg");
}

TEST_F(VideoPreviewItemTest, APictureShowsThePlaceholderThenThePictureOrTheRightErrorImage) {
    const std::string url = "https://hk.example/Tavrelle/Screenshot/1_100_10.jpeg";
    auto image = platform::Image::make(2, 1, std::vector<std::uint8_t>(8, 9));
    struct Case {
        const char* name;
        SimHttpAnswer answer;
        bool isDownloaded;
        std::string shown;  // ending of the image path; empty: the still frame
    };
    const Case cases[] = {
        {"picture", SimHttpAnswer::with(200, "image/jpeg", *sim.imageCodec().jpegData(*image)),
         false, ".picture"},
        {"missing", SimHttpAnswer::with(404, "text/plain", ""), false, "image_error_404_1.png"},
        {"server error", SimHttpAnswer::with(500, "text/plain", ""), false, "image_error_1.png"},
        {"network",
         SimHttpAnswer::failing(platform::Error::make(platform::Error::Kind::Network, "down")),
         false, "image_error_1.png"},
        {"missing but downloaded", SimHttpAnswer::with(404, "text/plain", ""), true, ".picture"},
    };
    for (const Case& c : cases) {
        platform::sim::SimPlatform fresh;
        testing::SimStorageService storage{
            fresh, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
        SetUp();
        fresh.simHttp().answer(url, c.answer);
        if (c.isDownloaded)
            downloaded();
        item->updateItemWithModel(record, 2);
        EXPECT_TRUE(cell().images["preImageView"].ends_with("image_placeholder.png")) << c.name;
        fresh.advance(1);
        EXPECT_TRUE(cell().images["preImageView"].ends_with(c.shown))
            << c.name << ": " << cell().images["preImageView"];
        if (c.isDownloaded) {
            ASSERT_EQ(fresh.simStillFrames().requests.size(), 1u);
            EXPECT_EQ(fresh.simStillFrames().requests[0].time, 10.0);
            EXPECT_TRUE(fresh.simStillFrames().requests[0].options.appliesPreferredTrackTransform);
        }
        item.reset();
        view.reset();
    }
}

TEST_F(VideoPreviewItemTest, SetToDesktopAsksForTheDisplayOnlyWhenThereAreSeveral) {
    struct Case {
        int displays;
        std::optional<int> answer;  // button index; none: no alert
        std::vector<std::string> buttons;
        std::int64_t displaysType;  // after the press
        bool set;
    };
    const Case cases[] = {
        {1, std::nullopt, {}, 7, true},
        {2, 0, {"All Displays", "Mac Display", "Display 1", "Cancel"}, 0, true},
        {2, 2, {"All Displays", "Mac Display", "Display 1", "Cancel"}, 2, true},
        {2, 3, {"All Displays", "Mac Display", "Display 1", "Cancel"}, 7, false},
        {3, 3, {"All Displays", "Mac Display", "Display 1", "Display 2", "Cancel"}, 3, true},
        {3, 4, {"All Displays", "Mac Display", "Display 1", "Display 2", "Cancel"}, 7, false},
    };
    for (const Case& c : cases) {
        platform::sim::SimPlatform fresh;
        testing::SimStorageService storage{
            fresh, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
        SetUp();
        downloaded();
        screens(c.displays);
        settings().setDisplaysType(7);
        fill();
        int refreshed = 0;
        platform::defaultCenter().addObserver(
            this, "kPreferencesRefershNotification", [&](const platform::Notification& n) {
                refreshed += n.text == "refresh_videoPath_refreshed";
            });
        cell().click("downloadButton");
        if (c.answer) {
            ASSERT_TRUE(alerts().pending()) << c.displays;
            EXPECT_EQ(alerts().shown.back().alert.messageText, "Set to:");
            EXPECT_EQ(alerts().shown.back().alert.buttons, c.buttons);
            alerts().answer(platform::kAlertFirstButtonReturn + *c.answer);
        } else {
            EXPECT_TRUE(alerts().shown.empty());
        }
        EXPECT_EQ(settings().displaysType(), c.displaysType) << c.displays;
        EXPECT_EQ(refreshed, c.set ? 1 : 0) << c.displays;
        platform::defaultCenter().removeObserver(this);
        item.reset();
        view.reset();
    }
}

TEST_F(VideoPreviewItemTest, TheRatePromptComesOnOddInstallDaysUntilRated) {
    struct Case {
        std::int64_t days;
        bool shown;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        platform::sim::SimPlatform fresh;
        testing::SimStorageService storage{
            fresh, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
        SetUp();
        fresh.userDefaults().setInteger(
            "kQorinInstallTimeKey",
            static_cast<std::int64_t>(fresh.clock().now()) - c.days * 86'400 - 5);
        fill();
        cell().click("downloadButton");
        EXPECT_EQ(manager().fetchVideoState(key()), kVideoQueued) << "the download starts anyway";
        EXPECT_EQ(alerts().pending(), c.shown) << c.days;
        if (c.shown) {
            alerts().answer(platform::kAlertSecondButtonReturn);  // Cancel keeps the bit clear
            EXPECT_TRUE(QorinCommon::shouldShowViewType(QorinCommon::kRatePromptView));
            cell().click("downloadButton");  // cancel
            cell().click("downloadButton");
            ASSERT_TRUE(alerts().pending());
            alerts().answer(platform::kAlertFirstButtonReturn);
            EXPECT_FALSE(QorinCommon::shouldShowViewType(QorinCommon::kRatePromptView));
            cell().click("downloadButton");
            cell().click("downloadButton");
            EXPECT_FALSE(alerts().pending());
        }
        item.reset();
        view.reset();
    }
}

TEST_F(VideoPreviewItemTest, ADownloadMovesTheBarAndEndsWithTheBadge) {
    service.put(ImplementerSettings::sharedInstance().hongkong.bucket, key(),
                std::string(512 * 1024, 'v'));
    sim.userDefaults().setInteger("kViewShowOnceKey", 0xffff);
    fill();
    cell().click("downloadButton");
    EXPECT_EQ(cell().text("downloadButton"), "Cancel Download");
    int maxProgress = 0;
    for (int i = 0; i < 2000 && manager().fetchVideoState(key()) != kVideoDownloaded; ++i) {
        sim.advance(0.01);
        maxProgress = std::max(maxProgress, cell().intValue("progressIndicator"));
    }
    sim.advance(0.2);
    EXPECT_GT(maxProgress, 0);
    EXPECT_EQ(cell().text("downloadButton"), "Set to Desktop");
    EXPECT_FALSE(cell().isHidden("downloadedImageView"));
    EXPECT_TRUE(cell().isHidden("progressIndicator"));
    EXPECT_EQ(sim.defaultCenter().observerCount(item.get()), 0u) << "stops observing";

    // Cancelling a second download turns the cell back at once.
    record.setVideoName("1_200.mp4");
    service.put(ImplementerSettings::sharedInstance().hongkong.bucket, key(),
                std::string(512 * 1024, 'w'));
    fill();
    cell().click("downloadButton");
    sim.advance(0.02);
    cell().click("downloadButton");
    EXPECT_EQ(cell().text("downloadButton"), "Download");
    EXPECT_EQ(cell().intValue("progressIndicator"), 0);
    EXPECT_TRUE(manager().downloadingArray().empty());
}

TEST_F(VideoPreviewItemTest, DeleteAndPlaylistButtonsActByTheCellsList) {
    struct Case {
        std::int64_t type;
        bool fileKept;
        bool callback;
    };
    const Case cases[] = {{0, false, true}, {1, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        platform::sim::SimPlatform fresh;
        testing::SimStorageService storage{
            fresh, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
        SetUp();
        downloaded();
        settings().setPlaylistArray({});
        fill(c.type);
        if (c.type != 1) {
            cell().click("addPlayListButton");
            EXPECT_EQ(settings().playlistArray(), std::vector<std::string>{kName});
            EXPECT_TRUE(cell().isHidden("addPlayListButton"));
        } else {
            settings().addVideoToPlaylist(key());
        }
        int deleted = 0;
        item->deleteBlock = [&] { ++deleted; };
        cell().click("deleteButton");
        EXPECT_TRUE(settings().playlistArray().empty()) << c.type;
        EXPECT_EQ(fs::exists(fs::path(QorinDataManager::videosFolder()) / kName), c.fileKept);
        EXPECT_EQ(deleted, c.callback ? 1 : 0) << c.type;
        if (c.type == 2) {
            EXPECT_EQ(cell().text("downloadButton"), "Download");
        }
        item.reset();
        view.reset();
    }
}

TEST_F(VideoPreviewItemTest, SaveAsReplacesAConfirmedFileAndWarnsWhenItCannot) {
    downloaded();
    fill();
    const fs::path target = sim.sandbox() / "copy.mp4";
    ASSERT_TRUE(platform::writeFileAtomically(target, "old"));
    cell().click("saveVideoButton");
    auto& panel = sim.simViews().savePanel();
    ASSERT_TRUE(panel.pending());
    EXPECT_EQ(panel.lastOptions.title, "Save as...");
    EXPECT_EQ(panel.lastOptions.nameFieldStringValue, kName);
    EXPECT_EQ(panel.lastOptions.allowedFileTypes, std::vector<std::string>{"mp4"});
    panel.answer(target.string());
    EXPECT_EQ(platform::readFile(target), "video");
    EXPECT_FALSE(alerts().pending());

    cell().click("saveVideoButton");
    panel.answer(sim.sandbox().string());  // a folder: no file may replace it
    ASSERT_TRUE(alerts().pending());
    EXPECT_EQ(alerts().shown.back().alert.style, platform::AlertStyle::Warning);
    alerts().answer(platform::kAlertFirstButtonReturn);

    cell().click("saveVideoButton");
    panel.answer(std::nullopt);
    EXPECT_FALSE(alerts().pending());
}

TEST_F(VideoPreviewItemTest, ThePreviewAsksForTheClipOfTheRecordsFolder) {
    std::vector<std::string> asked;
    fill();
    cell().click("previewButton");  // no callback: nothing
    item->previewBlock = [&](const std::string& url) { asked.push_back(url); };
    cell().click("previewButton");
    record.setIsExclusive(true);
    fill();
    item->previewBlock = [&](const std::string& url) { asked.push_back(url); };
    cell().click("previewButton");
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "https://hk.example/Tavrelle/CollectionVideos/Videos/00_preview/1_100.mp4",
                         "https://hk.example/Tavrelle/ExclusiveVideos/1_100.mp4"}));
}

}  // namespace
}  // namespace parvonel
