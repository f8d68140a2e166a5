/*
 * Opens the exclusive gallery window on record lists supplied by the test and works its controls
 * through a recording view. The fixture's open() replaces the controller's list source and its web
 * refresh before showing the window, then runs the pending main-queue work. Tests change settings,
 * click controls or call a kept refresh completion, and read the filtered records, the current
 * page and the cells back from the controller. Paging, category groups, the work-friendly filter,
 * the merge box and the life of the preview window are covered this way.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/common/Notifications.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/gallery/ExclusiveWindowController.h"
#include "library/gallery/QorinVideoPreviewWindowController.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "tests/unit/gallery/SandboxedPictures.h"

namespace parvonel {
namespace {

using platform::sim::RecordingLayoutView;
using Records = ExclusiveWindowController::Records;

PopularVideoModel make(const std::string& name, const std::string& category = "1",
                       bool atWork = true) {
    PopularVideoModel r;
    r.setVideoName(name);
    r.setCategory(category);
    r.setIsAtWork(atWork);
    return r;
}

// The number in each name is the record's position in the list, so the first name on a page tells
// where that page starts.
Records many(int count, const std::string& category = "1") {
    Records out;
    for (int i = 0; i < count; ++i)
        out.push_back(make("2_" + std::to_string(i) + ".mp4", category));
    return out;
}

std::vector<std::string> names(const Records& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.videoName());
    return out;
}

// Keeps the record list and the refresh completions outside the controller, so a test decides what
// the list holds and when a web answer arrives.
class ExclusiveWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::loadPicturesInSandbox(sim.sandbox()); }
    // The window over `records`; refresh completions are kept, not run.
    RecordingLayoutView& open(Records records) {
        // The list source below reads this member at every call, so assigning to it later changes
        // what the next reload finds.
        list = std::move(records);
        // Completions kept from an earlier window are dropped, so their number counts the
        // refreshes of this window alone.
        refreshes.clear();
        exclusive = std::make_unique<ExclusiveWindowController>();
        // Both hooks are set before the window is shown, because showing it already reads the list
        // and asks for a refresh.
        exclusive->exclusiveList = [this] { return list; };
        exclusive->refreshExclusiveList = [this](std::function<void()> done) {
            refreshes.push_back(std::move(done));
        };
        exclusive->showWindowController();
        sim.runPending();
        return v();
    }
    RecordingLayoutView& v() {
        return static_cast<RecordingLayoutView&>(exclusive->window()->contentView());
    }
    PreferencesModel& settings() { return PreferencesModel::sharedInstance(); }

    platform::sim::SimPlatform sim;
    Records list;
    std::vector<std::function<void()>> refreshes;
    // Declared last, so it is destroyed first, while the list, the completions and the platform
    // its hooks and window use still exist.
    std::unique_ptr<ExclusiveWindowController> exclusive;
};

TEST_F(ExclusiveWindowTest, TheLayoutHasEveryOutletAndShowsTheWholeListAsTypeTwoCells) {
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        settings().setMergeExclusiveWallpaper(merge);
        auto& view = open(many(3));
        ASSERT_TRUE(view.layoutFound());
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(view.unknownControls.empty()) << view.unknownControls.front();
        EXPECT_EQ(exclusive->window()->title(), "Exclusive Gallery");
        EXPECT_TRUE(exclusive->window()->windowIsFirstResponder());
        EXPECT_EQ(view.state("mergeButton"),
                  merge ? platform::kControlStateOn : platform::kControlStateOff);
        // A new window starts with its three groups switched on: four anime, two people and four
        // landscape categories make ten.
        EXPECT_EQ(exclusive->videoTypeSet().size(), 10u);
        EXPECT_EQ(refreshes.size(), 1u);
        ASSERT_EQ(exclusive->pageDataArray().size(), 3u);
        ASSERT_NE(exclusive->item(2), nullptr);
        EXPECT_EQ(exclusive->item(2)->currentModel().videoName(), "2_2.mp4");
        EXPECT_EQ(exclusive->item(2)->cellType(), 2);
        EXPECT_FALSE(exclusive->item(2)->deleteBlock) << "a delete keeps the cell";
        EXPECT_TRUE(exclusive->item(2)->previewBlock);
    }
}

TEST_F(ExclusiveWindowTest, RecordsComeInPagesOfFortyAndThePageControlsStopAtTheEnds) {
    struct Case {
        int records;
        std::vector<std::string> items;
        std::vector<std::size_t> pageSizes;
    };
    // The number of pages is the count divided by 40, rounded up: 40 records fill one page, 41
    // need a second page for a single record, and 81 give 40, 40 and 1.
    const Case cases[] = {
        {0, {}, {}},
        {1, {"1 / 1"}, {1}},
        {40, {"1 / 1"}, {40}},
        {41, {"1 / 2", "2 / 2"}, {40, 1}},
        {81, {"1 / 3", "2 / 3", "3 / 3"}, {40, 40, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        auto& view = open(many(c.records));
        EXPECT_EQ(view.items("pagePopUpButton"), c.items);
        const int pages = static_cast<int>(c.items.size());
        // Pages count from 0, so an empty list has -1 both as its last and as its current page,
        // and its page controls are hidden.
        EXPECT_EQ(exclusive->maxPage(), pages - 1);
        EXPECT_EQ(exclusive->currentPage(), pages ? 0 : -1);
        for (const char* control : {"leftButton", "pagePopUpButton", "rightButton"})
            EXPECT_EQ(view.isHidden(control), pages == 0) << control;
        view.click("leftButton");  // nothing before the first page
        EXPECT_EQ(exclusive->currentPage(), pages ? 0 : -1);
        // Walks forward with the right button. For 81 records the third round has p = 2 and
        // expects "2_80.mp4" first; the click that ends that round goes past the last page and
        // must change nothing.
        for (std::size_t p = 0; p < c.pageSizes.size(); ++p) {
            EXPECT_EQ(view.intValue("pagePopUpButton"), static_cast<int>(p));
            EXPECT_EQ(exclusive->pageDataArray().size(), c.pageSizes[p]);
            EXPECT_EQ(exclusive->pageDataArray().front().videoName(),
                      "2_" + std::to_string(40 * p) + ".mp4");
            view.click("rightButton");
        }
        EXPECT_EQ(exclusive->currentPage(), pages - 1) << "nothing after the last";
        if (pages > 1) {
            // Choosing an entry in the pop-up goes straight to that page, here from the last back
            // to the first.
            view.userSetIntValue("pagePopUpButton", 0);
            EXPECT_EQ(exclusive->currentPage(), 0);
            EXPECT_EQ(exclusive->pageDataArray().size(), 40u);
        }
    }
}

TEST_F(ExclusiveWindowTest, TheThreeGroupsChooseTheirCategories) {
    Records records;
    // Categories 0 and 11 lie just outside the ten known ones and must stay hidden even with the
    // three groups switched on.
    for (int category = 0; category <= 11; ++category)
        records.push_back(make(std::to_string(category) + ".mp4", std::to_string(category)));
    using Names = std::vector<std::string>;
    struct Case {
        bool anime, people, landscape;
        Names shown;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         {"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4", "6.mp4", "7.mp4", "8.mp4", "9.mp4",
          "10.mp4"}},
        {true, false, false, {"1.mp4", "4.mp4", "6.mp4", "10.mp4"}},
        {false, true, false, {"7.mp4", "9.mp4"}},
        {false, false, true, {"2.mp4", "3.mp4", "5.mp4", "8.mp4"}},
        {false, false, false, {}},
    };
    auto state = [](bool on) {
        return on ? platform::kControlStateOn : platform::kControlStateOff;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.anime << c.people << c.landscape);
        // Each case gets a new window, so the groups start from the same state and not from the
        // previous case's choice.
        auto& view = open(records);
        view.userSetState("animeButton", state(c.anime));
        view.userSetState("peopleButton", state(c.people));
        view.userSetState("landscapeButton", state(c.landscape));
        EXPECT_EQ(names(exclusive->pageDataArray()), c.shown);
        // Without a selected group nothing is shown, and the page controls disappear as they do
        // for an empty list.
        EXPECT_EQ(view.isHidden("pagePopUpButton"), c.shown.empty());
    }
}

TEST_F(ExclusiveWindowTest, OnlyTheWorkFriendlyTagRefiltersAnOpenWindow) {
    settings().setShowWorkFriendly(true);
    Records records = many(41);
    records.push_back(make("home.mp4", "1", false));
    auto& view = open(records);
    // 41 of the 42 records are marked as fit for work, which leaves a second page with one record
    // to move to.
    EXPECT_EQ(exclusive->dataArray().size(), 41u) << "the home record is hidden";

    // Leaves the first page on purpose: filtering again returns to page 0, so staying on page 1
    // proves that the other tag did not filter.
    view.click("rightButton");
    sim.defaultCenter().post(kPreferencesRefershNotification, &settings(),
                             "merge_exclusive_wallpaper");
    EXPECT_EQ(exclusive->currentPage(), 1) << "another tag changes nothing";

    settings().setShowWorkFriendly(false);  // as the gallery window's filter does
    // Turning the setting off brings the home record back, 41 + 1, without the window being opened
    // again.
    EXPECT_EQ(exclusive->dataArray().size(), 42u);
    EXPECT_EQ(exclusive->currentPage(), 0);
    settings().setShowWorkFriendly(true);
}

TEST_F(ExclusiveWindowTest, TheMergeBoxIsStoredAtOnce) {
    // Starts from the opposite value, so switching the box on is a real change to store.
    settings().setMergeExclusiveWallpaper(false);
    auto& view = open(many(1));
    view.userSetState("mergeButton", platform::kControlStateOn);
    EXPECT_TRUE(settings().mergeExclusiveWallpaper());
    view.userSetState("mergeButton", platform::kControlStateOff);
    EXPECT_FALSE(settings().mergeExclusiveWallpaper());
}

TEST_F(ExclusiveWindowTest, ALongerListFromTheWebShowsFromTheMainQueueWhileTheWindowLives) {
    open(many(41));
    // Moves to the second page so that the return to page 0 after the reload can be seen.
    exclusive->rightPageButtonAction();
    ASSERT_EQ(refreshes.size(), 1u);
    list = many(45);
    // The completion only queues the reload. The window keeps its 41 records until the main queue
    // runs, and then reads the list of 45.
    refreshes[0]();
    EXPECT_EQ(exclusive->dataArray().size(), 41u) << "not before the main queue runs";
    sim.runPending();
    EXPECT_EQ(exclusive->dataArray().size(), 45u);
    EXPECT_EQ(exclusive->currentPage(), 0);

    refreshes[0]();  // the second region answers after the window went
    // The reload is already queued when the controller goes, so running the queue must not reach
    // the destroyed window. Getting to the end without a crash is the whole check.
    exclusive.reset();
    sim.runPending();
    SUCCEED();
}

TEST_F(ExclusiveWindowTest, APreviewStreamsTheExclusiveClipOrPlaysTheFileAndGoesWithTheWindow) {
    auto record = make("2_7.mp4");
    record.setIsExclusive(true);
    open({record});
    auto clickPreview = [this] {
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_NE(exclusive->item(0), nullptr);
        static_cast<RecordingLayoutView&>(exclusive->item(0)->view()).click("previewButton");
    };
    clickPreview();
    // The controller owns the preview, so this pointer is valid only until clickClosed() drops it.
    QorinVideoPreviewWindowController* preview = exclusive->previewWindowCotroller();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->url().starts_with("https://")) << preview->url();
    EXPECT_TRUE(preview->url().ends_with("/Tavrelle/ExclusiveVideos/2_7.mp4")) << preview->url();
    EXPECT_TRUE(preview->window()->isKeyWindow());
    EXPECT_TRUE(static_cast<RecordingLayoutView&>(preview->window()->contentView())
                    .isHidden("dockImageView"))
        << "the visible-area preview";

    const std::filesystem::path local =
        std::filesystem::path(QorinDataManager::videosFolder()) / "2_7.mp4";
    // Once a file with the record's name lies in Videos, the next preview plays that file instead
    // of the stream.
    ASSERT_TRUE(platform::writeFileAtomically(local, "video"));
    clickPreview();
    EXPECT_EQ(exclusive->previewWindowCotroller(), preview) << "one preview window, reused";
    // Compared as paths, so a doubled separator would not count as a difference.
    EXPECT_EQ(std::filesystem::path(preview->url()), local);

    // The test keeps the player itself, because its rate is still read after the preview
    // controller has gone.
    auto player = preview->player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->rate(), 1.0f);
    static_cast<platform::sim::SimLayoutWindow*>(preview->window())->userClose();
    EXPECT_EQ(player->rate(), 0.0f) << "a preview closed by itself stops";
    // Closing the preview by its own window stops playback but keeps the controller, so the next
    // click starts the same player again.
    EXPECT_EQ(exclusive->previewWindowCotroller(), preview);
    clickPreview();
    EXPECT_EQ(player->rate(), 1.0f);
    // Closing the gallery also releases the preview, and the player has to stop then too.
    exclusive->clickClosed();
    EXPECT_EQ(exclusive->previewWindowCotroller(), nullptr);
    EXPECT_EQ(player->rate(), 0.0f);
}

}  // namespace
}  // namespace parvonel
