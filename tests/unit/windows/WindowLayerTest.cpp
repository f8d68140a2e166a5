// The titled-window layer on the sim: base controller, the close routers of
// the menu's windows, alerts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/common/QorinBaseWindowController.h"
#include "core/windows/PreferencesWindowController.h"
#include "core/windows/ScreenSaveWindowController.h"
#include "platform/SystemEvents.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel {
namespace {

using platform::sim::SimLayoutWindow;

class WindowLayerTest : public testing::AppDelegateFixture {
  protected:
    // Matches whole lines only: a log line with extra text around the wanted one does not count.
    int logCount(const std::string& line) {
        const auto& lines = sim.logLines().lines;
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // Runs the pending work after the action, since a menu window may open only then, as the
    // contact window does. A failed ASSERT here leaves only this helper, not the test that called
    // it, so the tests check the window themselves.
    void choose(const char* title) {
        auto* item = app->subMenu()->itemWithTitle(title);
        ASSERT_NE(item, nullptr) << title;
        EXPECT_TRUE(item->isEnabled()) << title;
        item->performAction();
        sim.runPending();
    }
    // Looked up afresh on each call. The tests expect null once a window was closed together with
    // its controller, so a pointer taken before the close must not be used after it.
    SimLayoutWindow* shown(const char* layout) { return sim.simViews().lastWindow(layout); }
};

TEST_F(WindowLayerTest, ControllerLoadsItsLayoutCentredAndShowsItKeyAtNormalLevel) {
    {
        // The inner block ends the controller's life before the log is checked below.
        QorinBaseWindowController controller("PreferencesWindowController");
        EXPECT_FALSE(controller.isWindowLoaded());
        // The first call to window() is what loads the layout: the controller reports itself
        // unloaded just before. The cast reaches the sim's counters, which the general window type
        // is not used for here.
        auto* window = static_cast<SimLayoutWindow*>(controller.window());
        EXPECT_EQ(window->contentView().layoutName(), "PreferencesWindowController");
        EXPECT_TRUE(window->contentView().layoutFound());
        EXPECT_EQ(window->title(), "Preferences");
        EXPECT_EQ(window->styleMask(), platform::kStyleMaskTitled | platform::kStyleMaskClosable);
        EXPECT_EQ(window->centerCount, 1);
        EXPECT_FALSE(window->isVisible());

        // Puts the window in a state that showing has to undo: a raised level and the focus on a
        // control. Without these two lines, level 0 and the window as first responder could hold
        // without any work by the controller.
        window->setLevel(platform::windowLevelForKey(platform::WindowLevelKey::PopUpMenu));
        window->focusControl();
        // Taken as a baseline, so activations from before this point do not matter.
        const int activations = sim.simApplication().activations;
        controller.showWindowController();
        EXPECT_EQ(sim.simApplication().activations, activations + 1);
        EXPECT_EQ(window->level(), 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isKeyWindow());
        EXPECT_TRUE(window->windowIsFirstResponder());
        EXPECT_EQ(window->centerCount, 1);  // only when loaded
    }
    EXPECT_EQ(logCount("PreferencesWindowController dealloced."), 1);
}

TEST_F(WindowLayerTest, MenuWindowsCloseByTheirButtonAndComeBackNew) {
    // The dealloc lines are compared with the complete log, in order, so one unexpected line
    // during the close fails the case as well. The contact window is expected to log its line
    // twice.
    struct Case {
        const char* title;
        const char* layout;
        std::vector<std::string> deallocLines;
    };
    launch();
    const Case cases[] = {
        {"Preferences...",
         "PreferencesWindowController",
         {"PreferencesWindowController dealloced."}},
        {"System Video-ScreenSaver",
         "ScreenSaveWindowController",
         {"ScreenSaveWindowController dealloced."}},
        {"Contact Developer",
         "DeveloperWindowController",
         {"DeveloperWindowController dealloced.", "DeveloperWindowController dealloced."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        choose(c.title);
        SimLayoutWindow* first = shown(c.layout);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->isKeyWindow());
        EXPECT_TRUE(first->contentView().unknownControls.empty());
        // Choosing the title of an open window must bring the same one forward: the pointer stays
        // equal and the front count goes from 1 to 2.
        choose(c.title);  // the same window again
        EXPECT_EQ(shown(c.layout), first);
        EXPECT_EQ(first->orderFrontCount, 2);

        // Cleared so that the comparison below sees only what the close itself logs.
        sim.logLines().lines.clear();
        // From here on the first pointer is dead; the next check shows that the sim no longer
        // knows the window.
        first->userClose();
        EXPECT_EQ(shown(c.layout), nullptr);  // the controller and its window are gone
        EXPECT_EQ(sim.logLines().lines, c.deallocLines);

        choose(c.title);
        // The new window is not compared with the first by address, because an allocator may hand
        // the same address out again.
        ASSERT_NE(shown(c.layout), nullptr);
        // The contact window is expected to have been centred twice by now, the others once. The
        // std::string makes this a comparison of text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(shown(c.layout)->centerCount,
                  c.layout == std::string("DeveloperWindowController") ? 2 : 1);
        shown(c.layout)->userClose();
    }
}

TEST_F(WindowLayerTest, ContactWindowOpensOnlyAfterTheMenuHasClosed) {
    launch();
    // Performs the action directly instead of through choose(), which would run the pending work
    // at once and hide the state in between.
    app->subMenu()->itemWithTitle("Contact Developer")->performAction();
    EXPECT_EQ(shown("DeveloperWindowController"), nullptr);
    sim.runPending();
    EXPECT_NE(shown("DeveloperWindowController"), nullptr);
}

TEST_F(WindowLayerTest, ClosingPostsWillCloseOnceWithTheWindow) {
    std::vector<const void*> closed;
    sim.defaultCenter().addObserver(
        this, platform::kWindowWillCloseNotification,
        [&](const platform::Notification& n) { closed.push_back(n.object); });
    // Lives on the stack, so it outlasts the closing of its window and can be asked for that
    // window afterwards.
    QorinBaseWindowController controller("HotkeyWindowController");
    controller.window()->close();  // never shown: nothing to close
    EXPECT_TRUE(closed.empty());
    controller.showWindowController();
    static_cast<SimLayoutWindow*>(controller.window())->userClose();
    controller.window()->close();
    // One entry in all: the user's close posted it, while the close before showing and the second
    // close on the hidden window added none.
    EXPECT_EQ(closed, (std::vector<const void*>{controller.window()}));
    EXPECT_FALSE(controller.window()->isVisible());
    // The observer refers to the local vector, while the notification centre belongs to the
    // fixture and outlives this body.
    sim.defaultCenter().removeObserver(this);
}

}  // namespace
}  // namespace parvonel

namespace parvonel {
namespace {

// The codes vector gathers the results across the whole test, so its size also shows that no
// callback ran twice.
TEST(WindowSheetTest, SheetRunsModalOnItsWindowAndEndsWithItsCode) {
    platform::sim::SimPlatform sim;
    auto parent = sim.views().loadWindow("PreferencesWindowController");
    auto sheet = sim.views().loadWindow("HotkeyWindowController");
    parent->makeKeyAndOrderFront();
    std::vector<int> codes;
    parent->beginSheet(*sheet, [&](int code) { codes.push_back(code); });
    EXPECT_EQ(parent->attachedSheet(), sheet.get());
    EXPECT_EQ(sheet->sheetParent(), parent.get());
    EXPECT_TRUE(sheet->isVisible());
    // One at a time.
    auto second = sim.views().loadWindow("DeveloperWindowController");
    // The first sheet is still attached, so this one is refused and its callback runs at once with
    // the abort code. The single entry also proves that the first sheet's callback has not run
    // yet.
    parent->beginSheet(*second, [&](int code) { codes.push_back(code); });
    EXPECT_EQ(codes, (std::vector<int>{platform::kModalResponseAbort}));

    parent->endSheet(*sheet, platform::kAlertSecondButtonReturn);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(parent->attachedSheet(), nullptr);
    EXPECT_EQ(codes.back(), platform::kAlertSecondButtonReturn);

    // Closing the sheet, or its window, ends it without a code.
    parent->beginSheet(*sheet, [&](int code) { codes.push_back(code); });
    sheet->close();
    EXPECT_EQ(codes.back(), platform::kModalResponseAbort);
    EXPECT_TRUE(parent->isVisible());
    parent->beginSheet(*sheet, [&](int code) { codes.push_back(code); });
    parent->close();
    // Four codes so far: the refused second sheet, the ended sheet, the sheet closed by itself and
    // the sheet closed through its parent.
    EXPECT_EQ(codes.size(), 4u);
    EXPECT_FALSE(sheet->isVisible());

    // A sheet that goes away first leaves its window free.
    parent->makeKeyAndOrderFront();
    parent->beginSheet(*sheet, [](int) {});
    // Destroys the sheet while it is attached. The parent has to forget it, or attachedSheet()
    // would hand out a dangling pointer.
    sheet.reset();
    EXPECT_EQ(parent->attachedSheet(), nullptr);
}

}  // namespace
}  // namespace parvonel

namespace parvonel {
namespace {

TEST(SimLayoutViewTest, GridCellsComeFromTheirOwnLayout) {
    platform::sim::SimPlatform sim;
    const auto resources = sim.sandbox() / "resources";
    std::filesystem::create_directories(resources / "layouts");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the layout is loaded. Its cellLayout property names the second layout that fills the
    // cells.
    std::ofstream(resources / "layouts" / "Grid.ui")
        << R"(<ui version="4.0"><widget class="QWidget" name="Grid"><layout class="QVBoxLayout">
              <item><widget class="CellGrid" name="grid">
               <property name="cellLayout" stdset="0"><string>Cell</string></property>
              </widget></item></layout></widget></ui>)";
    std::ofstream(resources / "layouts" / "Cell.ui")
        << R"(<ui version="4.0"><widget class="QWidget" name="Cell"><layout class="QVBoxLayout">
              <item><widget class="QLabel" name="title"><property name="text"><string>Mute</string></property></widget></item>
              </layout></widget></ui>)";
    // Has to come before loadLayout, which is to find the two files written above.
    sim.setBundle(platform::Bundle(resources, {}));
    auto view = sim.views().loadLayout("Grid");
    // Three cells have the indexes 0 to 2, so index 3 gives null. Shrinking to one further down
    // drops 1 and 2 again.
    view->setCellCount("grid", 3);
    ASSERT_NE(view->cell("grid", 2), nullptr);
    EXPECT_EQ(view->cell("grid", 3), nullptr);
    EXPECT_EQ(view->cell("grid", 0)->layoutName(), "Cell");
    EXPECT_EQ(view->cell("grid", 0)->text("title"), "Mute");
    view->setCellCount("grid", 1);
    EXPECT_EQ(view->cell("grid", 1), nullptr);
}

}  // namespace
}  // namespace parvonel
