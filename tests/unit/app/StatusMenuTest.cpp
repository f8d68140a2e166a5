/*
 * Checks the status bar menu end to end on a simulated platform: its items, the status item that
 * carries it, and what the gallery, import, review and volume entries do. A test launches the
 * delegate through the fixture, picks an item or posts a notification, then reads the result from
 * the delegate's window slots or from the simulator's records. Gallery tests go through a launch
 * that first puts the pictures in the sandbox, and they look controllers up again after a window
 * closes, because closing it empties the slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "library/gallery/PopularVideoWindowController.h"
#include "tests/unit/app/AppDelegateFixture.h"
#include "tests/unit/gallery/SandboxedPictures.h"

namespace parvonel::testing {
namespace {

class StatusMenuTest : public AppDelegateFixture {
  protected:
    // The delegate opening the library's real galleries, pictures cached in the sandbox.
    void launchWithGalleries() {
        // Pictures go into the sandbox before launch, and the flag is set after it because launch
        // is what creates app.
        loadPicturesInSandbox(sim.sandbox());
        launch();
        app->opensGallery = true;
    }
    // Picks the item as a user would, then runs the work it queued, so callers can check the
    // outcome at once. A missing title ends only this helper, not the calling test, which is why
    // callers assert on the gallery themselves.
    void choose(const char* title) {
        auto* item = app->subMenu()->itemWithTitle(title);
        ASSERT_NE(item, nullptr) << title;
        item->performAction();
        sim.runPending();
    }
    // Reads the slot anew on each call and gives null when it is empty or holds another kind of
    // controller.
    PopularVideoWindowController* gallery() {
        return dynamic_cast<PopularVideoWindowController*>(
            app->windowControllerSlot(AppDelegate::WindowSlot::Popular)
                .get<GalleryWindowController>());
    }
    // Closes the window from the user's side. Afterwards the slot is empty and the controller's
    // dealloc line is logged, so the pointer passed in must not be used again.
    void closeWindowOf(GalleryWindowController* controller) {
        static_cast<platform::sim::SimLayoutWindow*>(controller->window())->userClose();
    }
    // Counts whole lines that are equal, so a line with extra text around it does not match.
    long logCount(const std::string& line) {
        const auto& lines = sim.logLines().lines;
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(StatusMenuTest, MenuHasItsItemsInOrderAllEnabled) {
    launch();
    struct Row {
        const char* title;  // nullptr: separator
        bool enabled;
    };
    const Row rows[] = {
        {"Workshop", true},
        {"The Playlist", true},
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
    // Fatal on a mismatch, because the loop below indexes the menu by row number.
    ASSERT_EQ(menu.numberOfItems(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& item = *menu.items()[i];
        SCOPED_TRACE(i);
        if (!rows[i].title) {
            // Separators leave the loop here, so the enabled value in their rows is never
            // compared.
            EXPECT_TRUE(item.isSeparatorItem());
            continue;
        }
        EXPECT_EQ(item.title(), rows[i].title);
        EXPECT_EQ(item.isEnabled(), rows[i].enabled);
        EXPECT_TRUE(item.keyEquivalent().empty());
    }
    // These positions count separators too: three entries, a separator, then Next Wallpaper at 4
    // and Pause Video at 5. A row inserted above shifts them all.
    EXPECT_EQ(menu.items()[14]->submenu(), app->screenControlMenu());
    EXPECT_EQ(app->pauseItem(), menu.items()[5].get());
    EXPECT_EQ(&app->mutedMenuItem(), menu.items()[6].get());
    EXPECT_EQ(app->hideDesktopIcons(), menu.items()[13].get());
}

TEST_F(StatusMenuTest, EachWayOfOpeningTheGalleryShowsItOnItsTab) {
    struct Case {
        const char* how;
        std::function<void()> open;
        std::int64_t tab;
        const char* title;
    };
    const Case cases[] = {
        {"Workshop", [this] { choose("Workshop"); }, 2, "Workshop"},
        {"The Playlist", [this] { choose("The Playlist"); }, 1, "Playlist"},
        {"first run",
         [this] {
             // Nothing is chosen in this case. The gallery comes up by itself within the 4.1
             // seconds after launch.
             sim.advance(4.1);
             sim.runPending();
         },
         2, "Workshop"},
        {"reopen with the Dock icon",
         [this] {
             settings().setShowAppIcon(true);
             sim.simApplication().reopen();
             sim.runPending();
         },
         2, "Workshop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        launchWithGalleries();
        c.open();
        ASSERT_NE(gallery(), nullptr);
        EXPECT_EQ(gallery()->windowType(), c.tab);
        EXPECT_EQ(gallery()->window()->title(), c.title);
        EXPECT_TRUE(gallery()->window()->isVisible());
        EXPECT_TRUE(gallery()->window()->isKeyWindow());
        // Dropping the delegate lets the next case launch with no gallery open, so a case cannot
        // pass on the window of the one before. The Dock icon setting is put back for the same
        // reason.
        app.reset();
        settings().setShowAppIcon(false);
    }
}

TEST_F(StatusMenuTest, BothGalleryEntriesShareOneGalleryUntilItsWindowCloses) {
    launchWithGalleries();
    choose("The Playlist");
    PopularVideoWindowController* first = gallery();
    ASSERT_NE(first, nullptr);
    choose("Workshop");  // the same gallery, still on its tab
    EXPECT_EQ(gallery(), first);
    // Workshop alone would give tab 2. The open gallery is only brought back, so it keeps tab 1
    // and the title that goes with it.
    EXPECT_EQ(first->windowType(), 1);
    EXPECT_EQ(first->window()->title(), "Playlist");

    closeWindowOf(first);
    EXPECT_EQ(gallery(), nullptr);
    // Exactly one dealloc line shows that the slot held the last reference and that the second
    // menu choice made no extra controller.
    EXPECT_EQ(logCount("PopularVideoWindowController dealloced."), 1);
    choose("Workshop");
    ASSERT_NE(gallery(), nullptr);
    // With the old gallery gone, the same entry now builds a new one, and this time its own tab
    // applies.
    EXPECT_EQ(gallery()->windowType(), 2);
}

TEST_F(StatusMenuTest, TheGallerysExclusiveButtonOpensTheExclusiveGalleryAfreshEachTime) {
    launchWithGalleries();
    choose("Workshop");
    // Looks in the slot again on each call, through the base class, so the concrete type is
    // checked by class name below.
    auto exclusive = [this] {
        return app->windowControllerSlot(AppDelegate::WindowSlot::Exclusive)
            .get<GalleryWindowController>();
    };
    static_cast<platform::sim::RecordingLayoutView&>(gallery()->window()->contentView())
        .click("exclusiveButton");
    GalleryWindowController* first = exclusive();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->className(), "ExclusiveWindowController");
    EXPECT_TRUE(first->window()->isKeyWindow());
    // Posting the notification while the window is open must reuse the controller. After the close
    // further down, the same post has to build a new one.
    sim.defaultCenter().post("kQorinShowExclusiveWindowController");
    EXPECT_EQ(exclusive(), first);

    closeWindowOf(first);
    EXPECT_EQ(exclusive(), nullptr);
    EXPECT_EQ(logCount("ExclusiveWindowController dealloced."), 1);
    EXPECT_NE(gallery(), nullptr) << "the gallery stays";
    sim.defaultCenter().post("kQorinShowExclusiveWindowController");
    ASSERT_NE(exclusive(), nullptr);
    EXPECT_TRUE(exclusive()->window()->isVisible());
}

TEST_F(StatusMenuTest, StatusItemCarriesTheMenuIconAndToolTip) {
    launch();
    auto& item = statusItem();
    EXPECT_EQ(item.menu(), app->subMenu());
    EXPECT_EQ(item.image, "qorin_status_icon");
    EXPECT_TRUE(item.imageIsTemplate);
    EXPECT_EQ(item.toolTip, "Parvonel");
    // Variable length lets the item take the width its content needs.
    EXPECT_EQ(item.length, platform::StatusItem::kVariableLength);
    EXPECT_EQ(sim.simStatusBar().items.size(), 1u);
}

TEST_F(StatusMenuTest, ImportOpensTheVideoPanel) {
    launch();
    app->subMenu()->itemWithTitle("Import Local Video")->performAction();
    EXPECT_EQ(sim.scriptedOpenPanel().opened, 1);
    // Compared as a vector, so the order of the extensions counts as well as the set.
    EXPECT_EQ(sim.scriptedOpenPanel().lastOptions.allowedFileTypes,
              (std::vector<std::string>{"mpg", "mov", "mp4"}));
    EXPECT_TRUE(sim.scriptedOpenPanel().lastOptions.allowsMultipleSelection);
}

TEST_F(StatusMenuTest, RateUsAsksForAReviewFromTheMainQueue) {
    launch();
    app->subMenu()->itemWithTitle("Rate Us in AppStore")->performAction();
    // The request is made from the main queue, so it is recorded only once pending work has run.
    sim.runPending();
    EXPECT_EQ(sim.recordedWorkspace().reviewRequests, 1);
}

TEST_F(StatusMenuTest, VolumeControlOpensAFreshPopoverEachTime) {
    launch();
    app->subMenu()->itemWithTitle("Volume Control")->performAction();
    // A copy of the list, so the first popover's pointer is still at hand for the comparison after
    // the click outside has emptied the simulator's own list.
    auto shown = sim.simViews().shownPopovers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->behavior(), platform::PopoverBehavior::Transient);
    EXPECT_EQ(shown[0]->appearance(), platform::kAppearanceNameAqua);
    shown[0]->clickOutside();
    EXPECT_TRUE(sim.simViews().shownPopovers().empty());

    // The notification is a second way to the same popover, and it must bring up a new one instead
    // of showing the closed one again.
    sim.defaultCenter().post("kQorinShowVolumWindow");
    ASSERT_EQ(sim.simViews().shownPopovers().size(), 1u);
    EXPECT_NE(sim.simViews().shownPopovers()[0], shown[0]);
}

}  // namespace
}  // namespace parvonel::testing
