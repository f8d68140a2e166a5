/*
 * Tests the reminder settings window through the controls a user touches, with the shared model
 * behind it and a simulated clock. Opening the window returns its recording view; tests change
 * lists or buttons there and check the model, the countdown label, the alerts or the number of
 * breaks announced. The model outlives a window, so a test that opens several has to switch
 * reminders off before it drops the controller.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/breaks/BreakRemindModel.h"
#include "core/common/Notifications.h"
#include "core/windows/BreakRemindWindowController.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

class BreakRemindWindowTest : public ::testing::Test {
  protected:
    BreakRemindWindowTest() {
        sim.setWallClock(1'766'000'000);
        sim.defaultCenter().addObserver(this, kStartBreakRemindNotification,
                                        [this](const platform::Notification&) { ++breaks; });
    }
    ~BreakRemindWindowTest() override { sim.defaultCenter().removeObserver(this); }

    // Replaces any earlier controller, so a view returned by a previous call should no longer be
    // used.
    platform::sim::RecordingLayoutView& open() {
        controller = std::make_shared<BreakRemindWindowController>();
        controller->showWindowController();
        return static_cast<platform::sim::RecordingLayoutView&>(
            controller->window()->contentView());
    }
    BreakRemindModel& model() { return BreakRemindModel::sharedInstance(); }

    // Declared before the controller and so destroyed after it, which keeps the platform alive
    // while the window is torn down.
    platform::sim::SimPlatform sim;
    std::shared_ptr<BreakRemindWindowController> controller;
    int breaks = 0;
};

TEST_F(BreakRemindWindowTest, TheListsOfferTheirItemsAndShowTheDefaults) {
    auto& view = open();
    EXPECT_TRUE(view.layoutFound());
    // A name that the controller uses but the layout lacks would be listed here.
    EXPECT_TRUE(view.unknownControls.empty());
    for (const char* list : {"workNumberButton", "breakNumberButton"}) {
        const auto* control = view.layout()->control(list);
        // Fatal, because the control is dereferenced on the next line.
        ASSERT_NE(control, nullptr) << list;
        EXPECT_EQ(control->items, (std::vector<std::string>{"1", "2", "3", "5", "10", "12", "20",
                                                            "24", "30", "40", "45", "50", "60"}));
    }
    for (const char* list : {"workTypeButton", "breakTypeButton"}) {
        EXPECT_EQ(view.layout()->control(list)->items,
                  (std::vector<std::string>{"Days", "Hours", "Minutes", "Seconds"}));
    }
    EXPECT_EQ(view.state("openRemindButton"), platform::kControlStateOff);
    // Lists hold the index of the chosen item, not its value: index 2 in the number list is 3, and
    // index 1 in the unit list is hours.
    EXPECT_EQ(view.intValue("workNumberButton"), 0);   // 1
    EXPECT_EQ(view.intValue("workTypeButton"), 1);     // hours
    EXPECT_EQ(view.intValue("breakNumberButton"), 2);  // 3
    EXPECT_EQ(view.intValue("breakTypeButton"), 2);    // minutes
}

TEST_F(BreakRemindWindowTest, TheCountdownFollowsTheSwitchAndTheLengths) {
    auto& view = open();
    view.userSetState("openRemindButton", platform::kControlStateOn);
    EXPECT_TRUE(model().openBreakRemind());
    EXPECT_EQ(view.text("countdownLabel"), "01:00:00");
    sim.advance(1);
    EXPECT_EQ(view.text("countdownLabel"), "00:59:59");
    view.userSetIntValue("workNumberButton", 8);  // 30
    EXPECT_EQ(model().workTimeNumber(), 30);
    // The unit is still hours, so choosing 30 starts a new period of 30 hours, and the label shows
    // it before any tick.
    EXPECT_EQ(view.text("countdownLabel"), "30:00:00");
    sim.advance(2);
    view.userSetIntValue("breakNumberButton", 3);  // 5: the countdown runs on
    EXPECT_EQ(model().breakTimeNumber(), 5);
    sim.advance(1);
    // 2 + 1 seconds since the restart. The change of break length in between did not start the
    // period again.
    EXPECT_EQ(view.text("countdownLabel"), "29:59:57");
    view.userSetState("openRemindButton", platform::kControlStateOff);
    EXPECT_EQ(view.text("countdownLabel"), "00:00:00");
    sim.advance(5);
    EXPECT_EQ(view.text("countdownLabel"), "00:00:00");
}

TEST_F(BreakRemindWindowTest, PreviewLeavesTheCycleABreakNowRestartsIt) {
    struct Case {
        const char* button;
        const char* label;
    };
    // After 600 seconds of the default hour 50:00 is left. The preview lets it run on to 49:59; a
    // break now starts the hour again, giving 59:59.
    for (Case c : {Case{"previewButton", "00:49:59"}, Case{"breakNowButton", "00:59:59"}}) {
        SCOPED_TRACE(c.button);
        auto& view = open();
        view.userSetState("openRemindButton", platform::kControlStateOn);
        sim.advance(600);
        // Clears the counter so that only the break from the click is counted.
        breaks = 0;
        view.click(c.button);
        EXPECT_EQ(breaks, 1);
        sim.advance(1);
        EXPECT_EQ(view.text("countdownLabel"), c.label);
        // The shared model would otherwise carry its running cycle into the next case.
        view.userSetState("openRemindButton", platform::kControlStateOff);
        controller.reset();
    }
}

TEST_F(BreakRemindWindowTest, TheExplanationNamesTheLengths) {
    struct Case {
        int workNumber, workUnit, breakNumber, breakUnit;
        const char* text;
    };
    // The numbers are list indexes: 10 picks 45 and 4 picks 10. Unit names are used as they stand
    // in the list, so a single hour still reads "1 Hours".
    for (Case c : {Case{0, 1, 2, 2,
                        "Every 1 Hours break for 3 Minutes. When the screen sleeps, the timer "
                        "will restart."},
                   Case{10, 2, 4, 3,
                        "Every 45 Minutes break for 10 Seconds. When the screen sleeps, the "
                        "timer will restart."}}) {
        auto& view = open();
        view.userSetIntValue("workNumberButton", c.workNumber);
        view.userSetIntValue("workTypeButton", c.workUnit);
        view.userSetIntValue("breakNumberButton", c.breakNumber);
        view.userSetIntValue("breakTypeButton", c.breakUnit);
        // The simulator keeps alerts across windows, so the list is emptied to count this click
        // alone.
        sim.simViews().alerts().shown.clear();
        view.click("introductionButton");
        ASSERT_EQ(sim.simViews().alerts().shown.size(), 1u);
        const auto& shown = sim.simViews().alerts().shown.back();
        EXPECT_EQ(shown.alert.messageText, c.text);
        EXPECT_EQ(shown.alert.buttons, std::vector<std::string>{"OK"});
        // The alert must belong to the reminder window, not stand on its own.
        EXPECT_EQ(shown.window, controller->window());
        controller.reset();
    }
}

}  // namespace
}  // namespace parvonel
