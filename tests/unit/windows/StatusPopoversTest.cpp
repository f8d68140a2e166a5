/*
 * Tests two popovers: the volume controls and a confirmation question. Each test shows a popover,
 * finds its recording view by controller name with lastView, and then clicks or edits as a user
 * would. Results are read from the shared PreferencesModel, the posted notification tags, or the
 * log line that a controller writes when it goes away. That line comes only after the popover is
 * released and pending work has run, so tests drop their pointer and call runPending before
 * looking for it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/common/Notifications.h"
#include "core/settings/PreferencesModel.h"
#include "core/windows/InfoAlertViewController.h"
#include "core/windows/VolumeViewController.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

class StatusPopoversTest : public ::testing::Test {
  protected:
    // Keeps the popover in the fixture and returns the view made last under this name, so repeated
    // calls reach the newest one.
    platform::sim::RecordingLayoutView& openVolume() {
        popover = VolumeViewController::showAlertPopoverOnView(nullptr, {});
        auto* view = sim.simViews().lastView("VolumeViewController");
        EXPECT_NE(view, nullptr);
        EXPECT_TRUE(view->layoutFound());
        return *view;
    }
    // Looks through the whole log, as other lines may have been written since.
    bool logged(const std::string& line) {
        const auto& lines = sim.logLines().lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    platform::sim::SimPlatform sim;
    std::shared_ptr<platform::Popover> popover;
};

TEST_F(StatusPopoversTest, VolumePopoverOpensWithTheCurrentSettings) {
    struct Case {
        bool mute;
        int volume;
    };
    // Covers both ends of the slider, a value between them and both mute states.
    for (Case c : {Case{false, 100}, Case{true, 0}, Case{false, 35}}) {
        PreferencesModel::sharedInstance().setIsVideoMute(c.mute);
        PreferencesModel::sharedInstance().setVolumeLevel(c.volume);
        auto& view = openVolume();
        EXPECT_EQ(view.state("videoMutedButton"), c.mute ? 1 : 0);
        EXPECT_EQ(view.intValue("volumeSlider"), c.volume);
        EXPECT_EQ(view.text("volumeInfoLabel"), std::to_string(c.volume));
        EXPECT_TRUE(view.unknownControls.empty());
        popover->close();
    }
}

TEST_F(StatusPopoversTest, VolumeControlsWriteTheSettingsAtOnce) {
    std::vector<std::string> tags;
    // The block writes to the local tags, so the observer is removed before the test returns.
    sim.defaultCenter().addObserver(
        this, kPreferencesRefershNotification,
        [&](const platform::Notification& n) { tags.push_back(n.text); });
    auto& view = openVolume();
    view.userSetIntValue("volumeSlider", 35);
    EXPECT_EQ(PreferencesModel::sharedInstance().volumeLevel(), 35);
    EXPECT_EQ(view.text("volumeInfoLabel"), "35");
    view.userSetState("videoMutedButton", platform::kControlStateOn);
    EXPECT_TRUE(PreferencesModel::sharedInstance().isVideoMute());
    // The tags come in the order of the edits, one for each, and carry no repeat caused by
    // updating the label.
    EXPECT_EQ(tags, (std::vector<std::string>{"refresh_volume_level", "refresh_video_muted"}));
    sim.defaultCenter().removeObserver(this);
}

TEST_F(StatusPopoversTest, ClosedPopoverLetsItsControllerGoAfterTheEvent) {
    auto& view = openVolume();
    view.click("closeButton");
    EXPECT_FALSE(popover->isShown());
    // The click is handled by the controller itself, so it must still be alive here. It goes once
    // the test's pointer is dropped and the pending work has run.
    EXPECT_FALSE(logged("VolumeViewController dismissed"));
    popover.reset();
    sim.runPending();
    EXPECT_TRUE(logged("VolumeViewController dismissed"));
}

TEST_F(StatusPopoversTest, ConfirmationRunsItsBlockOnlyOnConfirm) {
    for (const char* button : {"cancelButton", "confirmButton"}) {
        SCOPED_TRACE(button);
        int confirmed = 0;
        auto alert = InfoAlertViewController::infoAlertPopover("Sure?", [&] { ++confirmed; });
        alert->showRelativeToRect({10, 0, 20, 20}, nullptr, platform::RectEdge::MaxY);
        auto* view = sim.simViews().lastView("InfoAlertViewController");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->text("infoTextfield"), "Sure?");
        EXPECT_EQ(view->text("cancelButton"), "Cancel");
        view->click(button);
        // Cancel closes the popover without running the block, and confirm runs it exactly once.
        EXPECT_EQ(confirmed, std::string(button) == "confirmButton" ? 1 : 0);
        EXPECT_FALSE(alert->isShown());
        // Releases this round's popover and lets its controller go before the next round opens
        // another of the same name.
        alert.reset();
        sim.runPending();
    }
    EXPECT_TRUE(logged("InfoAlertViewController dismissed"));
}

}  // namespace
}  // namespace parvonel
