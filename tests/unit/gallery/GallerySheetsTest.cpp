/*
 * Exercises the playlist settings sheet, the upload sheet and the gallery buttons that present
 * them. The settings tests act on a recorded view by control name, then read the shared
 * PreferencesModel and the tags its notification delivered, so an action is followed from the
 * control to the stored value and the broadcast. The remaining tests look at the simulated
 * clipboard, the log and the window's attached sheet. In each test the SimPlatform is created
 * before the controllers and destroyed after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/ImplementerSettings.h"
#include "core/common/Notifications.h"
#include "core/settings/ChangeTags.h"
#include "core/settings/PreferencesModel.h"
#include "library/gallery/PlaylistSettingWindowController.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "library/gallery/UploadVideoWindowController.h"
#include "library/images/ImageLoader.h"
#include "platform/Menu.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

using platform::sim::RecordingLayoutView;
using platform::sim::SimLayoutWindow;

class PlaylistSettingSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler writes to a member of this fixture, so it is registered under the fixture's
        // address and TearDown removes it before the members go.
        sim.defaultCenter().addObserver(
            this, kPreferencesRefershNotification,
            [this](const platform::Notification& n) { tags.push_back(n.text); });
    }
    void TearDown() override { sim.defaultCenter().removeObserver(this); }
    // Each call replaces the sheet, so a view reference from an earlier call must not be used
    // again. Clearing the tags last drops whatever was broadcast while the sheet loaded, and
    // tagCount() then counts only what the test itself causes.
    RecordingLayoutView& open() {
        sheet = std::make_unique<PlaylistSettingWindowController>();
        auto& view = static_cast<RecordingLayoutView&>(sheet->window()->contentView());
        EXPECT_TRUE(view.layoutFound());
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(view.unknownControls.empty()) << view.unknownControls.front();
        tags.clear();
        return view;
    }
    PreferencesModel& settings() { return PreferencesModel::sharedInstance(); }
    int tagCount(const char* tag) const {
        return static_cast<int>(std::count(tags.begin(), tags.end(), tag));
    }
    // The button's integer value is the index of its chosen item. With no valid selection, such as
    // -1, at() throws instead of reading outside the list.
    std::string selectedSpeed(RecordingLayoutView& view) {
        return view.items("playbackSpeedButton").at(view.intValue("playbackSpeedButton"));
    }

    // Declared first so that it is destroyed last, after the sheet that was built on it.
    platform::sim::SimPlatform sim;
    std::unique_ptr<PlaylistSettingWindowController> sheet;
    std::vector<std::string> tags;
};

TEST_F(PlaylistSettingSheetTest, DefaultsShowRepeatThreeHoursNormalSpeedNoFade) {
    auto& view = open();
    EXPECT_EQ(view.intValue("playModelButton"), 0);
    EXPECT_EQ(view.text("numberTextfield"), "3");
    EXPECT_EQ(view.items("timeButton"),
              (std::vector<std::string>{"Days", "Hours", "Minutes", "Seconds"}));
    // Index 1 is "Hours", which together with the "3" above makes the default interval of three
    // hours.
    EXPECT_EQ(view.intValue("timeButton"), 1);
    EXPECT_FALSE(view.isEnabled("numberTextfield"));
    EXPECT_FALSE(view.isEnabled("timeButton"));
    EXPECT_EQ(selectedSpeed(view), "1");
    EXPECT_EQ(view.state("fadeInOutButton"), platform::kControlStateOff);
    EXPECT_EQ(view.romanInputOnly, std::vector<std::string>{"numberTextfield"});
}

TEST_F(PlaylistSettingSheetTest, PlayModeZeroAloneDisablesTheInterval) {
    // The mode is stored before the sheet opens, so the first check covers loading and the inner
    // loop covers the user's choice. The order 2, 0, 1 makes the controls go from enabled to
    // disabled and back again, whatever the starting mode.
    for (int stored : {0, 1, 2}) {
        settings().setPlaylistMode(static_cast<PlaylistMode>(stored));
        auto& view = open();
        SCOPED_TRACE(stored);
        EXPECT_EQ(view.isEnabled("numberTextfield"), stored != 0) << "at load";
        for (int chosen : {2, 0, 1}) {
            view.userSetIntValue("playModelButton", chosen);
            EXPECT_EQ(static_cast<int>(settings().playlistMode()), chosen);
            EXPECT_EQ(view.isEnabled("numberTextfield"), chosen != 0);
            EXPECT_EQ(view.isEnabled("timeButton"), chosen != 0);
        }
    }
}

TEST_F(PlaylistSettingSheetTest, TypingKeepsTheCountBetweenOneAndAThousand) {
    struct Case {
        const char* typed;
        const char* shown;
        std::int64_t stored;
    };
    // Characters that are not digits are dropped, so "12a" gives 12. With no digits left, or with
    // 0, the lower bound of 1 applies; 5000 is cut to 1000, while 999, just under the limit, stays
    // as typed.
    const Case cases[] = {
        {"12", "12", 12}, {"12a", "12", 12}, {"", "1", 1},    {"5000", "1000", 1000},
        {"0", "1", 1},    {"x", "1", 1},     {"9中", "9", 9}, {"999", "999", 999},
    };
    settings().setPlaylistMode(PlaylistMode::inOrder);  // the field takes input
    auto& view = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view.userEditText("numberTextfield", c.typed);
        EXPECT_EQ(view.text("numberTextfield"), c.shown);
        EXPECT_EQ(settings().autoChangeCount(), c.stored);
    }
    // The loop above broadcast changes of its own. It ended at 999, so 42 is a real change and
    // must be announced exactly once.
    tags.clear();
    view.userEditText("numberTextfield", "42");
    EXPECT_EQ(tagCount(change_tags::kAutoChangeTime), 1);
    // Setting the text and then clicking goes through the field's action instead of the typing
    // path, and the limit has to hold there too: 1200 ends as 1000 both on screen and in the
    // settings.
    view.setText("numberTextfield", "1200");
    view.click("numberTextfield");  // Return
    EXPECT_EQ(view.text("numberTextfield"), "1000");
    EXPECT_EQ(settings().autoChangeCount(), 1000);
}

TEST_F(PlaylistSettingSheetTest, UnitFadeAndSpeedAreStoredAndBroadcastOnChangeOnly) {
    settings().setPlaylistMode(PlaylistMode::shuffled);
    auto& view = open();
    // Index 3 is "Seconds" in the list Days, Hours, Minutes, Seconds; the default is Hours, so
    // this counts as a change.
    view.userSetIntValue("timeButton", 3);
    EXPECT_EQ(settings().autoChangeType(), AutoChangeUnit::seconds);
    EXPECT_EQ(tagCount(change_tags::kAutoChangeTime), 1);
    view.userSetState("fadeInOutButton", platform::kControlStateOn);
    EXPECT_TRUE(settings().videoFadeInOut());
    EXPECT_EQ(tagCount(change_tags::kVideoFadeInOut), 1);

    const auto speeds = view.items("playbackSpeedButton");
    // The item is looked up by its text, so the test does not depend on its position. If "0.5" is
    // absent, find() returns the end and half equals the list's size, which the assertion stops
    // before it is used as an index.
    const int half =
        static_cast<int>(std::find(speeds.begin(), speeds.end(), "0.5") - speeds.begin());
    ASSERT_LT(half, static_cast<int>(speeds.size()));
    view.userSetIntValue("playbackSpeedButton", half);
    // An exact comparison is fine here, because 0.5 has an exact binary form.
    EXPECT_EQ(settings().playbackSpeed(), 0.5);
    EXPECT_EQ(tagCount(change_tags::kPlaybackSpeed), 1);
    view.userSetIntValue("playbackSpeedButton", half);
    EXPECT_EQ(tagCount(change_tags::kPlaybackSpeed), 1) << "the same item again";
}

TEST_F(PlaylistSettingSheetTest, AStoredSpeedSelectsItsItemOrLeavesTheLayoutsChoice) {
    struct Case {
        double stored;
        const char* selected;
    };
    // Rates are matched as numbers: 2.0 finds the item written "2". There is no item for 3.0, so
    // the selection stays on "1", which the layout starts with.
    const Case cases[] = {{0.75, "0.75"}, {1.5, "1.5"}, {2.0, "2"}, {3.0, "1"}, {1.0, "1"}};
    for (const Case& c : cases) {
        settings().setPlaybackSpeed(c.stored);
        auto& view = open();
        EXPECT_EQ(selectedSpeed(view), c.selected) << c.stored;
    }
}

TEST_F(PlaylistSettingSheetTest, OfTwoItemsOfTheSameRateTheLaterIsSelected) {
    // The layout with an item "1.0" after its "1".
    namespace fs = std::filesystem;
    const fs::path resources = sim.mainBundle().resourcesPath();
    std::ifstream in(resources / "layouts" / "PlaylistSettingWindowController.ui");
    std::stringstream text;
    text << in.rdbuf();
    std::string layout = text.str();
    const std::string one = "<item><property name=\"text\"><string>1</string></property></item>";
    // The search needs this exact markup, without spaces or line breaks between the tags. If the
    // layout is written differently, the assertion ends the test before insert() is given an
    // invalid position.
    const auto at = layout.find(one);
    ASSERT_NE(at, std::string::npos);
    layout.insert(at + one.size(),
                  "<item><property name=\"text\"><string>1.0</string></property></item>");
    fs::create_directories(sim.sandbox() / "resources" / "layouts");
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the bundle is switched to it.
    std::ofstream(sim.sandbox() / "resources" / "layouts" / "PlaylistSettingWindowController.ui")
        << layout;
    sim.setBundle(platform::Bundle(sim.sandbox() / "resources", {}));
    auto& view = open();
    // The default speed of 1 equals both "1" and "1.0", so the result shows which of two equal
    // items wins.
    EXPECT_EQ(selectedSpeed(view), "1.0");
}

TEST_F(PlaylistSettingSheetTest, VolumeAsksForThePopoverAndConfirmClosesTheSheet) {
    auto& view = open();
    int asked = 0;
    sim.defaultCenter().addObserver(&asked, kQorinShowVolumWindow,
                                    [&asked](const platform::Notification&) { ++asked; });
    // A bare window loaded from the gallery's layout acts as the parent; no gallery controller is
    // needed to see the sheet attach and detach.
    auto gallery = sim.simViews().loadWindow("PopularVideoWindowController");
    gallery->beginSheet(*sheet->window(), {});
    view.click("volumeButton");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gallery->attachedSheet(), sheet->window());
    // Focus is moved to a control first, otherwise the later check that the window is first
    // responder could pass without the confirm button doing anything.
    static_cast<SimLayoutWindow*>(sheet->window())->focusControl();
    view.click("confirmButton");
    EXPECT_TRUE(sheet->window()->windowIsFirstResponder());
    EXPECT_EQ(gallery->attachedSheet(), nullptr);
    EXPECT_FALSE(sheet->window()->isVisible());
    // The handler holds a reference to a local variable, so it has to go before that variable
    // does.
    sim.defaultCenter().removeObserver(&asked);
}

TEST(UploadSheetTest, CopyReplacesTheClipboardWithTheAddressAlone) {
    platform::sim::SimPlatform sim;
    auto& pasteboard = sim.simViews().pasteboard();
    pasteboard.setString("something the user copied");
    {
        // The controller lives in an inner scope so that its destruction has been logged by the
        // time the lines are read below.
        UploadVideoWindowController upload;
        auto& view = static_cast<RecordingLayoutView&>(upload.window()->contentView());
        ASSERT_TRUE(view.layoutFound());
        EXPECT_TRUE(view.unknownControls.empty()) << view.unknownControls.front();
        EXPECT_EQ(static_cast<SimLayoutWindow*>(upload.window())->centerCount, 2);
        view.click("copyEmailButton");
        EXPECT_EQ(pasteboard.contents, ImplementerSettings::sharedInstance().uploadEmail);
        // The comparison above would also succeed if both sides were empty, so this rules that
        // out.
        EXPECT_FALSE(pasteboard.contents->empty());
        EXPECT_EQ(pasteboard.clearCount, 1);
        upload.window()->makeKeyAndOrderFront();
        view.click("closeButton");
        EXPECT_FALSE(upload.window()->isVisible());
    }
    const auto& lines = sim.logLines().lines;
    const auto own = std::find(lines.begin(), lines.end(), "UploadWindowController dealloced.");
    // Each assertion guards the next step: the first makes own + 1 valid, the second makes it safe
    // to dereference. The two lines must be adjacent and in this order.
    ASSERT_NE(own, lines.end());
    ASSERT_NE(own + 1, lines.end());
    EXPECT_EQ(*(own + 1), "UploadVideoWindowController dealloced.");
}

TEST(GallerySheetButtonsTest, EachButtonPresentsItsOneSheetOverTheGallery) {
    platform::sim::SimPlatform sim;
    ImageLoader::Options loader;
    loader.diskFolder = sim.sandbox() / "Cache";
    ImageLoader::sharedInstance().configure(loader);
    PopularVideoWindowController gallery(2);
    // An empty list is enough, since the buttons work without any cells. It is set before the
    // window is shown.
    gallery.videosList = [](bool) { return PopularVideoWindowController::Records{}; };
    gallery.showWindowController();
    sim.runPending();
    auto& view = static_cast<RecordingLayoutView&>(gallery.window()->contentView());
    struct Case {
        const char* button;
        // A function, so that the pointer is fetched after the click and not when the table is
        // built.
        std::function<QorinBaseWindowController*()> sheet;
    };
    const Case cases[] = {
        {"playSettingButton", [&] { return gallery.playSettings(); }},
        {"uploadButton", [&] { return gallery.uploadWindowCotroller(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        view.click(c.button);
        QorinBaseWindowController* first = c.sheet();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(gallery.window()->attachedSheet(), first->window());
        view.click(c.button);  // while it is still open
        // A second click must neither build another controller nor attach another sheet.
        EXPECT_EQ(c.sheet(), first);
        EXPECT_EQ(gallery.window()->attachedSheet(), first->window());
        // Ends the sheet so that the next case starts with none attached.
        gallery.window()->endSheet(*first->window(), platform::kModalResponseAbort);
    }
    auto& settings =
        static_cast<RecordingLayoutView&>(gallery.playSettings()->window()->contentView());
    // The controller is still there after its sheet has ended, and four units mean that the second
    // click did not fill the list again.
    EXPECT_EQ(settings.items("timeButton").size(), 4u);
}

}  // namespace
}  // namespace parvonel
