#include <gtest/gtest.h>

#include "platform/LayoutDescription.h"
#include "platform/Screens.h"
#include "platform/sim/SimPlatform.h"

namespace platform {
namespace {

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
    sim.application().terminate();
    EXPECT_EQ(delegate.terminations, 1);
    EXPECT_TRUE(sim.simApplication().stopped);
    // Display changes after the end reach nobody.
    sim.simScreens().addScreen({1920, 0, 1920, 1080});
    EXPECT_EQ(delegate.screenChanges, 0);
    sim.application().setDelegate(nullptr);
}

TEST(ApplicationTest, DisplayChangesReachTheDelegateUntilItIsRemoved) {
    sim::SimPlatform sim;
    CountingDelegate delegate;
    sim.application().setDelegate(&delegate);
    sim.simScreens().addScreen({1920, 0, 1920, 1080});
    EXPECT_EQ(delegate.screenChanges, 1);
    sim.application().setDelegate(nullptr);
    sim.simScreens().removeScreen(1);
    EXPECT_EQ(delegate.screenChanges, 1);
}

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
            popover->setContentViewController(std::make_shared<Content>(destroyed));
            popover->showRelativeToRect({}, &item, RectEdge::MaxY);
            if (byStatusItem)
                item.performClick();
            else
                popover->clickOutside();
            EXPECT_EQ(!popover->isShown(),
                      byStatusItem ? c.closesOnStatusItem : c.closesOnOutsideClick);
            popover->close();
        }
        // A closed popover lets its controller go once the event is over.
        EXPECT_EQ(destroyed, 0);
        sim.runPending();
        EXPECT_EQ(destroyed, 2);
    }
}

TEST(LayoutDescriptionTest, ParsesOnlyWellFormedLayouts) {
    struct Case {
        const char* json;
        bool valid;
    };
    const Case cases[] = {
        {R"({"size": [200, 80], "controls": [{"name": "ok", "type": "button",
             "frame": [1, 2, 3, 4], "text": "OK", "default": true}]})",
         true},
        {R"({"size": [200, 80], "controls": []})", true},
        {R"({"controls": []})", false},
        {R"({"size": [200], "controls": []})", false},
        {R"({"size": [200, 80], "controls": [{"name": "x", "type": "dial", "frame": [0, 0, 1, 1]}]})",
         false},
        {R"({"size": [200, 80], "controls": [{"type": "label", "frame": [0, 0, 1, 1]}]})", false},
        {R"({"size": [200, 80], "controls": [{"name": "s", "type": "slider", "frame": [0, 0, 1, 1],
             "max": "100"}]})",
         false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto layout = LayoutDescription::parse("L", c.json);
        EXPECT_EQ(layout.has_value(), c.valid);
    }
    auto layout = LayoutDescription::parse("L", cases[0].json);
    ASSERT_TRUE(layout);
    const LayoutControl* ok = layout->control("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->frame, (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(ok->isDefault);
}

TEST(LayoutDescriptionTest, PopoverLayoutsOfTheResourcesLoad) {
    sim::SimPlatform sim;
    for (const char* name :
         {"InfoAlertViewController", "VolumeViewController", "StatusItemViewController"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LayoutDescription::load(sim.mainBundle().resourcesPath(), name));
    }
}

}  // namespace
}  // namespace platform
