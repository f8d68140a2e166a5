#include <gtest/gtest.h>

#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

class StatusMenuTest : public AppDelegateFixture {};

TEST_F(StatusMenuTest, MenuHasItsItemsInOrderWithLaterWindowsDisabled) {
    launch();
    struct Row {
        const char* title;  // nullptr: separator
        bool enabled;
    };
    const Row rows[] = {
        {"Workshop", false},
        {"The Playlist", false},
        {"Import Local Video", true},
        {nullptr, false},
        {"Next Wallpaper", true},
        {"Pause Video", true},
        {"Volume Control", true},
        {nullptr, false},
        {"System Video-ScreenSaver", true},
        {"In-app ScreenSaver", true},
        {nullptr, false},
        {"Preferences...", true},
        {"Break Reminders", true},
        {"Hide Desktop Icons", true},
        {"Displays Control", true},
        {nullptr, false},
        {"Rate Us in AppStore", true},
        {"Contact Developer", true},
        {nullptr, false},
        {"Quit Parvonel", true},
    };
    const auto& menu = *app->subMenu();
    EXPECT_EQ(menu.title(), "Parvonel");
    ASSERT_EQ(menu.numberOfItems(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& item = *menu.items()[i];
        SCOPED_TRACE(i);
        if (!rows[i].title) {
            EXPECT_TRUE(item.isSeparatorItem());
            continue;
        }
        EXPECT_EQ(item.title(), rows[i].title);
        EXPECT_EQ(item.isEnabled(), rows[i].enabled);
        EXPECT_TRUE(item.keyEquivalent().empty());
    }
    EXPECT_EQ(menu.items()[14]->submenu(), app->screenControlMenu());
    EXPECT_EQ(app->pauseItem(), menu.items()[5].get());
    EXPECT_EQ(&app->mutedMenuItem(), menu.items()[6].get());
    EXPECT_EQ(app->hideDesktopIcons(), menu.items()[13].get());
}

TEST_F(StatusMenuTest, StatusItemCarriesTheMenuIconAndToolTip) {
    launch();
    auto& item = statusItem();
    EXPECT_EQ(item.menu(), app->subMenu());
    EXPECT_EQ(item.image, "qorin_status_icon");
    EXPECT_TRUE(item.imageIsTemplate);
    EXPECT_EQ(item.toolTip, "Parvonel");
    EXPECT_EQ(item.length, platform::StatusItem::kVariableLength);
    EXPECT_EQ(sim.simStatusBar().items.size(), 1u);
}

TEST_F(StatusMenuTest, ImportOpensTheVideoPanel) {
    launch();
    app->subMenu()->itemWithTitle("Import Local Video")->performAction();
    EXPECT_EQ(sim.scriptedOpenPanel().opened, 1);
    EXPECT_EQ(sim.scriptedOpenPanel().lastOptions.allowedFileTypes,
              (std::vector<std::string>{"mpg", "mov", "mp4"}));
    EXPECT_TRUE(sim.scriptedOpenPanel().lastOptions.allowsMultipleSelection);
}

TEST_F(StatusMenuTest, RateUsAsksForAReviewFromTheMainQueue) {
    launch();
    app->subMenu()->itemWithTitle("Rate Us in AppStore")->performAction();
    sim.runPending();
    EXPECT_EQ(sim.recordedWorkspace().reviewRequests, 1);
}

TEST_F(StatusMenuTest, VolumeControlOpensAFreshPopoverEachTime) {
    launch();
    app->subMenu()->itemWithTitle("Volume Control")->performAction();
    auto shown = sim.simViews().shownPopovers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->behavior(), platform::PopoverBehavior::Transient);
    EXPECT_EQ(shown[0]->appearance(), platform::kAppearanceNameAqua);
    shown[0]->clickOutside();
    EXPECT_TRUE(sim.simViews().shownPopovers().empty());

    sim.defaultCenter().post("kQorinShowVolumWindow");
    ASSERT_EQ(sim.simViews().shownPopovers().size(), 1u);
    EXPECT_NE(sim.simViews().shownPopovers()[0], shown[0]);
}

}  // namespace
}  // namespace parvonel::testing
