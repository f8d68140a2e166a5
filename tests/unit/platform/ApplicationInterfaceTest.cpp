/*
 * Exercises the simulated platform's application, screens and popovers, then the parser that turns
 * layout XML into a list of controls. Each test that needs a platform builds its own SimPlatform,
 * drives it through simulation calls such as addScreen or clickOutside, and reads the outcome from
 * counters or from the simulated objects. Popover content is released in two steps, closing and
 * then running the pending work, so the order of those calls matters. The parser tests pass XML
 * text straight to LayoutDescription::parse, except the last, which loads the files in the
 * resources folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/LayoutDescription.h"
#include "platform/Screens.h"
#include "platform/sim/SimPlatform.h"

namespace platform {
namespace {

// Counts each callback instead of setting a flag, so a test can tell a repeated notification from
// a single one.
class CountingDelegate : public ApplicationDelegate {
  public:
    void applicationWillTerminate() override { ++terminations; }
    void applicationDidChangeScreenParameters() override { ++screenChanges; }
    int terminations = 0;
    int screenChanges = 0;
};

TEST(ApplicationTest, TerminateTearsDownOnceThenStops) {
    sim::SimPlatform sim;
    CountingDelegate delegate;
    sim.application().setDelegate(&delegate);
    sim.application().terminate();
    // The second call must not notify again, which is why the count below is 1 and not 2.
    sim.application().terminate();
    EXPECT_EQ(delegate.terminations, 1);
    EXPECT_TRUE(sim.simApplication().stopped);
    // Display changes after the end reach nobody.
    sim.simScreens().addScreen({1920, 0, 1920, 1080});
    EXPECT_EQ(delegate.screenChanges, 0);
    // The delegate is declared after sim and so dies first. Detaching it keeps the application
    // from holding a pointer to a dead object while sim is torn down.
    sim.application().setDelegate(nullptr);
}

TEST(ApplicationTest, DisplayChangesReachTheDelegateUntilItIsRemoved) {
    sim::SimPlatform sim;
    CountingDelegate delegate;
    sim.application().setDelegate(&delegate);
    sim.simScreens().addScreen({1920, 0, 1920, 1080});
    EXPECT_EQ(delegate.screenChanges, 1);
    sim.application().setDelegate(nullptr);
    // With no delegate set, a further display change leaves the count at 1.
    sim.simScreens().removeScreen(1);
    EXPECT_EQ(delegate.screenChanges, 1);
}

// Adds one to a counter owned by the test when it is destroyed. It holds a reference, so the int
// must outlive the controllers.
class Content : public ViewController {
  public:
    explicit Content(int& destroyed) : ViewController("Missing"), destroyed_(destroyed) {}
    ~Content() override { ++destroyed_; }

  private:
    int& destroyed_;
};

TEST(PopoverTest, ClosingByBehaviour) {
    struct Case {
        PopoverBehavior behavior;
        bool closesOnOutsideClick;
        bool closesOnStatusItem;
    };
    // Both ways of closing are tried for each behaviour with a fresh popover. An outside click
    // closes the transient one, a status item click closes the transient and semitransient ones,
    // and neither closes the application-defined one.
    for (Case c : {Case{PopoverBehavior::Transient, true, true},
                   Case{PopoverBehavior::Semitransient, false, true},
                   Case{PopoverBehavior::ApplicationDefined, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.behavior));
        sim::SimPlatform sim;
        int destroyed = 0;
        sim::SimStatusItem item;
        for (bool byStatusItem : {false, true}) {
            auto popover = std::static_pointer_cast<sim::SimPopover>(sim.views().makePopover());
            popover->setBehavior(c.behavior);
            // The test keeps no pointer to the controller, so its destruction depends on the
            // popover and the platform alone.
            popover->setContentViewController(std::make_shared<Content>(destroyed));
            popover->showRelativeToRect({}, &item, RectEdge::MaxY);
            if (byStatusItem)
                item.performClick();
            else
                popover->clickOutside();
            EXPECT_EQ(!popover->isShown(),
                      byStatusItem ? c.closesOnStatusItem : c.closesOnOutsideClick);
            // Closes the popovers that the click left open, such as both application-defined ones.
            // After a click that already closed it, this must not add a second release.
            popover->close();
        }
        // A closed popover lets its controller go once the event is over.
        EXPECT_EQ(destroyed, 0);
        // The test's popover pointers are gone by now, yet the controllers live until the pending
        // work runs. Then both are destroyed, one from each round of the inner loop.
        sim.runPending();
        EXPECT_EQ(destroyed, 2);
    }
}

TEST(LayoutDescriptionTest, ParsesOnlyWellFormedLayouts) {
    struct Case {
        const char* xml;
        bool valid;
    };
    const char* full = R"(<ui version="4.0"><widget class="QWidget" name="L">
        <property name="windowTitle"><string>Hot Keys</string></property>
        <layout class="QVBoxLayout" name="column">
         <item><widget class="QPushButton" name="ok">
          <property name="text"><string>OK</string></property>
          <property name="default"><bool>true</bool></property></widget></item>
         <item><widget class="QCheckBox" name="box">
          <property name="checked"><bool>true</bool></property>
          <property name="enabled"><bool>false</bool></property></widget></item>
         <item><widget class="QSlider" name="s">
          <property name="minimum"><number>5</number></property>
          <property name="maximum"><number>50</number></property></widget></item>
         <item><widget class="QComboBox" name="list">
          <item><property name="text"><string>None</string></property></item>
          <item><property name="text"><string>F1</string></property></item></widget></item>
         <item><widget class="SegmentedControl" name="tabs">
          <property name="segments" stdset="0"><stringlist><string>A</string><string>B</string></stringlist></property></widget></item>
         <item><widget class="CellGrid" name="grid">
          <property name="cellLayout" stdset="0"><string>Cell</string></property></widget></item>
         <item><widget class="QFrame" name="frameOnly"/></item>
        </layout></widget></ui>)";
    // A root widget without controls is still a layout, while a ui element with no widget, an
    // unclosed element and plain text are refused.
    const Case cases[] = {
        {full, true},
        {R"(<ui version="4.0"><widget class="QWidget" name="L"/></ui>)", true},
        {R"(<ui version="4.0"></ui>)", false},
        {R"(<ui><widget class="QWidget" name="L">)", false},
        {"not xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto layout = LayoutDescription::parse("L", c.xml);
        EXPECT_EQ(layout.has_value(), c.valid);
    }
    auto layout = LayoutDescription::parse("L", full);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->title, "Hot Keys");
    EXPECT_EQ(layout->controls.size(), 6u);  // the frame only arranges
    const LayoutControl* ok = layout->control("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->type, LayoutControl::Type::Button);
    EXPECT_EQ(ok->text, "OK");
    EXPECT_TRUE(ok->isDefault);
    const LayoutControl* box = layout->control("box");
    EXPECT_TRUE(box->checked);
    EXPECT_FALSE(box->enabled);
    EXPECT_EQ(layout->control("s")->minValue, 5);
    EXPECT_EQ(layout->control("s")->maxValue, 50);
    // Two kinds of list end up in items: the combo box gives one entry per nested item, the
    // segmented control one per string of its stringlist.
    EXPECT_EQ(layout->control("list")->items, (std::vector<std::string>{"None", "F1"}));
    EXPECT_EQ(layout->control("tabs")->items, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(layout->control("grid")->type, LayoutControl::Type::Grid);
    EXPECT_EQ(layout->control("grid")->cellLayout, "Cell");
    EXPECT_EQ(layout->control("frameOnly"), nullptr);
}

// A parser that recursed once per nesting level would need about 200000 nested calls here, so the
// walk must not use more call stack as the file gets deeper.
TEST(LayoutDescriptionTest, ADeeplyNestedFileIsReadWithoutExhaustingTheStack) {
    constexpr int depth = 200000;
    std::string xml = R"(<ui version="4.0"><widget class="QWidget" name="L">)";
    for (int i = 0; i < depth; ++i)
        xml += R"(<widget class="QFrame">)";
    // The check box closes itself, so the loop below closes just the frames, and the line after it
    // closes the root widget and ui.
    xml += R"(<widget class="QCheckBox" name="deep"/>)";
    for (int i = 0; i < depth; ++i)
        xml += "</widget>";
    xml += "</widget></ui>";
    auto layout = LayoutDescription::parse("L", xml);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->controls.size(), 1u);
    EXPECT_EQ(layout->controls.front().name, "deep");
}

TEST(LayoutDescriptionTest, EveryLayoutOfTheResourcesLoads) {
    sim::SimPlatform sim;
    for (const auto& entry :
         std::filesystem::directory_iterator(sim.mainBundle().resourcesPath() / "layouts")) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(entry.path().extension(), ".ui");
        // load takes the resources folder and a bare name, so a file layouts/x.ui is asked for as
        // x.
        auto layout =
            LayoutDescription::load(sim.mainBundle().resourcesPath(), entry.path().stem().string());
        ASSERT_TRUE(layout);
        EXPECT_FALSE(layout->controls.empty());
    }
}

}  // namespace
}  // namespace platform
