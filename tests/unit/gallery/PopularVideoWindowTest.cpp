/*
 * Works the gallery window through its recorded controls and checks which records it then shows.
 * open() supplies the workshop and exclusive records through the videosList callback, shows the
 * window and runs the pending work. The tests then use filters, search, page buttons and tabs, and
 * compare pageDataArray(), which holds the current page and not the whole result. The Downloaded
 * and Playlist tabs are fed from files in the sandbox and from the settings. Some choices are
 * stored in the shared PreferencesModel, so they carry over to the next window opened in the same
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/common/Notifications.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "platform/Files.h"
#include "platform/Menu.h"
#include "platform/sim/SimPlatform.h"
#include "tests/unit/gallery/SandboxedPictures.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using platform::sim::RecordingLayoutView;
using Records = PopularVideoWindowController::Records;

// The defaults give a record that passes the filters a new window starts with: an enabled category
// and suitable for work.
PopularVideoModel make(const std::string& name, const std::string& category = "1",
                       const std::string& engTag = "", bool atWork = true) {
    PopularVideoModel r;
    r.setVideoName(name);
    r.setCategory(category);
    r.setEngTag(engTag);
    r.setIsAtWork(atWork);
    return r;
}

// The index in each name shows where a record came from once it is on a page. Categories run from
// 1 to 10 and start over: record 9 is in category 10, record 10 in category 1.
Records many(int count) {
    Records out;
    for (int i = 0; i < count; ++i)
        out.push_back(make("1_" + std::to_string(i) + ".mp4", std::to_string(i % 10 + 1)));
    return out;
}

std::vector<std::string> names(const Records& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.videoName());
    return out;
}

class PopularVideoWindowTest : public ::testing::Test {
  protected:
    // Runs before any gallery is built, so the first cells already find the picture loading set
    // up.
    void SetUp() override { testing::loadPicturesInSandbox(sim.sandbox()); }
    // Type 2 is the Workshop tab, 1 the Playlist and 0 Downloaded. The callback keeps its own
    // copies of the lists and is set before the window is shown, since showing it reads the
    // records. A second call destroys the previous gallery, and view references taken from it are
    // then invalid.
    RecordingLayoutView& open(Records workshop, std::int64_t type = 2, Records exclusive = {}) {
        gallery = std::make_unique<PopularVideoWindowController>(type);
        gallery->videosList = [workshop, exclusive](bool e) { return e ? exclusive : workshop; };
        gallery->showWindowController();
        sim.runPending();
        return v();
    }
    RecordingLayoutView& v() {
        return static_cast<RecordingLayoutView&>(gallery->window()->contentView());
    }
    platform::sim::ScriptedAlerts& alerts() { return sim.simViews().alerts(); }

    platform::sim::SimPlatform sim;
    std::unique_ptr<PopularVideoWindowController> gallery;
};

TEST_F(PopularVideoWindowTest, TheLayoutHasEveryOutletAndStartsOnTheWorkshopTab) {
    auto& view = open(many(3));
    ASSERT_TRUE(view.layoutFound());
    EXPECT_TRUE(view.unknownControls.empty()) << view.unknownControls.front();
    EXPECT_EQ(gallery->window()->title(), "Workshop");
    // All ten categories are on at the start, so no record is missing because of its category.
    EXPECT_EQ(gallery->videoTypeSet().size(), 10u);
    EXPECT_EQ(view.text("buttonTypeAI"), "Artwork");
    EXPECT_EQ(view.state("buttonWorkFriendly"), platform::kControlStateOn);
    EXPECT_TRUE(view.isHidden("versionButton"));
    EXPECT_EQ(gallery->pageDataArray().size(), 3u);
    ASSERT_NE(gallery->item(2), nullptr);
    EXPECT_EQ(gallery->item(2)->currentModel().videoName(), "1_2.mp4");
    // The cell's type follows the window's tab: 2 here, and 0 for a cell on the Downloaded tab.
    EXPECT_EQ(gallery->item(2)->cellType(), 2);
}

TEST_F(PopularVideoWindowTest, RecordsComeInPagesOfForty) {
    struct Case {
        int records;
        std::vector<std::string> items;
        std::vector<std::size_t> pageSizes;
    };
    // The sizes lie on either side of a page boundary: 40 records fill one page, 41 need a second
    // page for a single record, and 81 need a third. With no records there is no page item at all.
    const Case cases[] = {
        {0, {}, {}},
        {1, {"1 / 1"}, {1}},
        {40, {"1 / 1"}, {40}},
        {41, {"1 / 2", "2 / 2"}, {40, 1}},
        {81, {"1 / 3", "2 / 3", "3 / 3"}, {40, 40, 1}},
    };
    for (const Case& c : cases) {
        auto& view = open(many(c.records));
        SCOPED_TRACE(c.records);
        EXPECT_EQ(view.items("pageButton"), c.items);
        const int pages = static_cast<int>(c.items.size());
        // Pages count from zero, so three pages give a maxPage() of 2 and no pages give -1, the
        // same value currentPage() has when there is nothing to show.
        EXPECT_EQ(gallery->maxPage(), pages - 1);
        EXPECT_EQ(gallery->currentPage(), pages ? 0 : -1);
        for (const char* control : {"leftPageButton", "pageButton", "rightPagrButton"})
            EXPECT_EQ(view.isHidden(control), pages == 0) << control;
        for (std::size_t p = 0; p < c.pageSizes.size(); ++p) {
            EXPECT_EQ(gallery->currentPage(), static_cast<int>(p));
            EXPECT_EQ(view.intValue("pageButton"), static_cast<int>(p));
            EXPECT_EQ(gallery->pageDataArray().size(), c.pageSizes[p]);
            // Page p begins with record 40 * p; the third page of 81 records starts, and also
            // ends, with "1_80.mp4".
            EXPECT_EQ(gallery->pageDataArray().front().videoName(),
                      "1_" + std::to_string(40 * p) + ".mp4");
            // Also clicked on the last page, where it must have no effect; the check after the
            // loop relies on that extra click.
            view.click("rightPagrButton");
        }
        if (pages == 0) {
            EXPECT_TRUE(gallery->pageDataArray().empty());
        }
        if (pages > 1) {
            EXPECT_EQ(gallery->currentPage(), pages - 1) << "no page after the last";
            // Jumps straight back to the first page through the page list, so that the click on
            // the left button is tried at the lower end.
            view.userSetIntValue("pageButton", 0);
            EXPECT_EQ(gallery->pageDataArray().size(), 40u);
            view.click("leftPageButton");
            EXPECT_EQ(gallery->currentPage(), 0) << "no page before the first";
        }
    }
}

TEST_F(PopularVideoWindowTest, FiltersAndCategoriesNarrowTheWorkshop) {
    auto wide = make("wide.mp4", "2");
    wide.setIsWidescreen(1);
    auto fourK = make("4k.mp4", "3");
    fourK.setIsFourK(true);
    auto sound = make("sound.mp4", "1");
    sound.setHasAudio(true);
    auto popular = make("popular.mp4", "10");
    popular.setIsPopular(true);
    // Four of the records each have one property of their own to be found by; the fifth is not
    // suitable for work and stays hidden until that filter is switched off.
    const Records records = {wide, fourK, sound, popular, make("home.mp4", "1", "", false)};
    using Names = std::vector<std::string>;
    struct Case {
        std::vector<const char*> on;
        std::vector<const char*> off;
        Names shown;
    };
    // With both Wide and 4K on, "wide.mp4" is shown although it is not 4K, so the 4K filter does
    // not narrow the result further while Wide is on. Switching a category off hides just its
    // records: without Anime, category 1, "sound.mp4" disappears.
    const Case cases[] = {
        {{}, {}, {"wide.mp4", "4k.mp4", "sound.mp4", "popular.mp4"}},
        {{},
         {"buttonWorkFriendly"},
         {"wide.mp4", "4k.mp4", "sound.mp4", "popular.mp4", "home.mp4"}},
        {{"button4k"}, {}, {"4k.mp4"}},
        {{"buttonWide"}, {}, {"wide.mp4"}},
        {{"buttonWide", "button4k"}, {}, {"wide.mp4"}},
        {{"buttonAudio"}, {}, {"sound.mp4"}},
        {{"buttonPopular"}, {}, {"popular.mp4"}},
        {{}, {"buttonTypeAnime"}, {"wide.mp4", "4k.mp4", "popular.mp4"}},
        {{}, {"buttonTypeAI", "buttonTypeCute"}, {"wide.mp4", "sound.mp4"}},
    };
    for (const Case& c : cases) {
        // The second case switches this filter off and the setting keeps that, so it is restored
        // before each window opens.
        PreferencesModel::sharedInstance().setShowWorkFriendly(true);
        auto& view = open(records);
        for (const char* b : c.on)
            view.userSetState(b, platform::kControlStateOn);
        for (const char* b : c.off)
            view.userSetState(b, platform::kControlStateOff);
        EXPECT_EQ(names(gallery->pageDataArray()), c.shown) << (c.on.empty() ? "" : c.on[0]);
    }
    auto& view = open(records);
    view.userSetState("buttonWorkFriendly", platform::kControlStateOff);
    EXPECT_FALSE(PreferencesModel::sharedInstance().showWorkFriendly()) << "kept in the settings";
    view.userSetState("buttonWorkFriendly", platform::kControlStateOn);
    // Clearing all categories at once leaves no page, hence -1, and the single category buttons
    // must follow.
    view.click("buttonTypeNone");
    EXPECT_TRUE(gallery->pageDataArray().empty());
    EXPECT_EQ(gallery->currentPage(), -1);
    EXPECT_EQ(view.state("buttonTypeMovie"), platform::kControlStateOff);
    view.click("buttonTypeAll");
    // Four and not five, because the filter for work is on again and still hides "home.mp4".
    EXPECT_EQ(gallery->pageDataArray().size(), 4u);
    EXPECT_EQ(view.state("buttonTypeMovie"), platform::kControlStateOn);
}

TEST_F(PopularVideoWindowTest, TheSearchFindsTagsInEitherLanguageAndSaysWhenNothingMatches) {
    auto cat = make("cat.mp4", "3", "cute,cat");
    auto snow = make("snow.mp4", "2", "scenery");
    snow.setChinaTag("雪山 snow");
    auto& view = open({cat, snow, make("plain.mp4")});
    struct Case {
        const char* text;
        std::vector<std::string> shown;
    };
    // Matching ignores case and accepts part of a tag: "c" finds "cute,cat" and also "scenery".
    // The text "(null)" acts like an empty search and shows everything.
    const Case cases[] = {
        {"CUTE", {"cat.mp4"}},          {"Snow", {"snow.mp4"}},
        {"雪山", {"snow.mp4"}},         {"(null)", {"cat.mp4", "snow.mp4", "plain.mp4"}},
        {"c", {"cat.mp4", "snow.mp4"}}, {"", {"cat.mp4", "snow.mp4", "plain.mp4"}},
    };
    for (const Case& c : cases) {
        view.setText("searchField", c.text);
        view.click("searchField");
        EXPECT_EQ(names(gallery->pageDataArray()), c.shown) << c.text;
    }
    // Each search so far found something, so no alert may have come up yet.
    EXPECT_FALSE(alerts().pending());
    view.setText("searchField", "nothing like it");
    view.click("searchField");
    ASSERT_TRUE(alerts().pending());
    EXPECT_EQ(alerts().shown.back().alert.messageText, "No search results.");
    EXPECT_EQ(alerts().shown.back().window, gallery->window());
    // The alert is answered here, before the test goes on to use the window's controls.
    alerts().answer(platform::kAlertFirstButtonReturn);
    EXPECT_EQ(gallery->pageDataArray().size(), 3u) << "the grid stays";
    view.userSetState("buttonTypeCute", platform::kControlStateOff);
    // A failed search kept the old grid, but a filter change applies the text still in the field,
    // and that matches nothing.
    EXPECT_TRUE(gallery->pageDataArray().empty());
    view.setText("searchField", "");
    view.click("searchField");
    // With the text gone only the category filter remains, which hides "cat.mp4" in category 3.
    EXPECT_EQ(names(gallery->pageDataArray()), (std::vector<std::string>{"snow.mp4", "plain.mp4"}));
}

TEST_F(PopularVideoWindowTest, ChangingTheRouteCancelsDownloadsAndOtherRoutesExplainThemselves) {
    auto& view = open(many(2));
    auto& settings = PreferencesModel::sharedInstance();
    struct Case {
        int index;
        double route;
        bool alert;
    };
    // Index 1 is chosen twice to show that the explanation comes up each time, even when the route
    // does not change. Going back to index 0 brings none.
    const Case cases[] = {{1, 1, true}, {1, 1, true}, {0, 0, false}};
    for (const Case& c : cases) {
        view.userSetIntValue("routeLineButton", c.index);
        EXPECT_EQ(settings.rounteLine(), c.route);
        EXPECT_EQ(alerts().pending(), c.alert) << c.index;
        if (c.alert) {
            EXPECT_EQ(alerts().shown.back().alert.buttons, std::vector<std::string>{"OK"});
            // Without an answer the alert would still be pending when the next case checks for
            // one.
            alerts().answer(platform::kAlertFirstButtonReturn);
        }
    }
    EXPECT_EQ(gallery->item(0)->currentModel().videoObjectKey(),
              "Tavrelle/CollectionVideos/Videos/1_0.mp4");
}

TEST_F(PopularVideoWindowTest, DownloadedAndPlaylistTabsShowTheirFilesWithoutWorkshopControls) {
    // Neither name is among the records 1_0 to 1_2 passed to open(), so both cells must come from
    // the files in the folder. They are written first, because this tab shows them as soon as the
    // window opens.
    for (const char* name : {"1_5.mp4", "imported.mp4"})
        ASSERT_TRUE(platform::writeFileAtomically(fs::path(QorinDataManager::videosFolder()) / name,
                                                  "video"));
    auto& view = open(many(3), 0);
    EXPECT_EQ(gallery->window()->title(), "Downloaded");
    EXPECT_EQ(gallery->pageDataArray().size(), 2u);
    int hidden = 0;
    // The version button is left out because it is hidden on the Workshop tab as well. The total
    // depends on the layout, so adding or removing a workshop control changes it.
    for (const auto& control : view.layout()->controls)
        hidden += control.name != "versionButton" && view.isHidden(control.name);
    EXPECT_EQ(hidden, 25);
    EXPECT_EQ(gallery->item(0)->cellType(), 0);

    // The playlist is a list of file names in the settings. It is stored before the tab is
    // switched, so the switch shows it.
    PreferencesModel::sharedInstance().setPlaylistArray({"imported.mp4"});
    view.userSetIntValue("downloadTypeButton", 1);
    EXPECT_EQ(gallery->window()->title(), "Playlist");
    EXPECT_EQ(names(gallery->pageDataArray()), std::vector<std::string>{"imported.mp4"});
    gallery->item(0)->view().setHidden("toolsView", false);
    static_cast<RecordingLayoutView&>(gallery->item(0)->view()).click("deleteButton");
    // The cell's removal is checked only after the pending work has run.
    sim.runPending();
    EXPECT_TRUE(gallery->pageDataArray().empty()) << "the window drops the cell";
    // Deleting on the Playlist tab takes the name out of the list but leaves the video file in
    // place.
    EXPECT_TRUE(fs::exists(fs::path(QorinDataManager::videosFolder()) / "imported.mp4"));

    view.userSetIntValue("downloadTypeButton", 2);
    EXPECT_EQ(gallery->window()->title(), "Workshop");
    EXPECT_FALSE(view.isHidden("searchField"));
}

TEST_F(PopularVideoWindowTest, TheMergeSettingRebuildsAndTheExclusiveButtonAsksForItsWindow) {
    auto exclusive = make("e.mp4");
    exclusive.setIsExclusive(true);
    auto& view = open(many(2), 2, {exclusive});
    EXPECT_EQ(gallery->pageDataArray().size(), 2u);
    // Changing the setting is enough: once the pending work has run, the open window has rebuilt
    // itself with the one exclusive record added, 2 + 1 = 3.
    PreferencesModel::sharedInstance().setMergeExclusiveWallpaper(true);
    sim.runPending();
    EXPECT_EQ(gallery->pageDataArray().size(), 3u);
    int asked = 0;
    sim.defaultCenter().addObserver(this, kQorinShowExclusiveWindowController,
                                    [&](const platform::Notification&) { ++asked; });
    view.click("exclusiveButton");
    EXPECT_EQ(asked, 1);
    // The handler refers to the local counter, and the platform outlives this function, so it is
    // removed here.
    sim.defaultCenter().removeObserver(this);
}

}  // namespace
}  // namespace parvonel
