/*
 * Tests the preferences window and the filter that keeps its idle-time field numeric. open makes a
 * new controller and returns the recording view, through which a test acts as the user. Most
 * checks compare that view with the shared PreferencesModel in one direction or the other:
 * settings shown at load, or edits stored at once. Others cover alerts, controls that are disabled
 * during a user's pause, language-dependent layout and the lifetime of the hot key window. System
 * version, language and notifications are set through sim.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "core/windows/PreferencesWindowController.h"
#include "platform/SystemEvents.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

using platform::sim::RecordingLayoutView;

TEST(NumberFilterTest, ValidCharecterKeepsDigitsWithinOneToAThousand) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Text made of digits alone is brought into 1 to 1000 and loses leading zeros: "0" gives "1",
    // "007" gives "7", "1500" gives "1000". Text with any other character loses its last
    // character, and "1" takes the place of an empty result: "12a" gives "12", "a" gives "1". The
    // character dropped need not be the wrong one, so "-5" becomes "-". A character of several
    // bytes is dropped whole, as "5中" shows.
    const Case cases[] = {
        {"", "1"},         {"0", "1"},
        {"007", "7"},      {"12", "12"},
        {"1000", "1000"},  {"1500", "1000"},
        {"5000", "1000"},  {"99999999999999999999999999", "1000"},
        {"12a", "12"},     {"a", "1"},
        {"中", "1"},       {"5中", "5"},
        {"abc12", "abc1"},  // pasted text loses one character per edit
        {"-5", "-"},       {" 7", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorinCommon::validCharecter(c.in), c.out) << c.in;
}

class PreferencesWindowTest : public ::testing::Test {
  protected:
    // Each call replaces the controller, so a view returned by an earlier call must not be used
    // afterwards.
    RecordingLayoutView& open() {
        controller = std::make_unique<PreferencesWindowController>();
        controller->showWindowController();
        auto& view = static_cast<RecordingLayoutView&>(controller->window()->contentView());
        EXPECT_TRUE(view.layoutFound());
        return view;
    }
    PreferencesModel& settings() { return PreferencesModel::sharedInstance(); }

    // Declared before the controller, so the platform outlives the window.
    platform::sim::SimPlatform sim;
    std::unique_ptr<PreferencesWindowController> controller;
};

using Getter = bool (PreferencesModel::*)() const;
// Ties a check box to the getter and setter of its setting, so that one loop can test them all.
struct Box {
    const char* outlet;
    Getter get;
    void (PreferencesModel::*set)(bool);
};
// Both check-box tests walk this table, so a new row is covered in both directions: setting to box
// and box to setting.
const Box kBoxes[] = {
    {"autoLoginButton", &PreferencesModel::openWhenLogin, &PreferencesModel::setOpenWhenLogin},
    {"videomodeButton", &PreferencesModel::aspectRatio, &PreferencesModel::setAspectRatio},
    {"autoControlButton", &PreferencesModel::autoModeControl,
     &PreferencesModel::setAutoModeControl},
    {"pauseWhenFullscreen", &PreferencesModel::pauseVideoWhenFullScreen,
     &PreferencesModel::setPauseVideoWhenFullScreen},
    {"pauseWhenNoChargedButton", &PreferencesModel::pauseVideoWhenNoCharged,
     &PreferencesModel::setPauseVideoWhenNoCharged},
    {"desktopWallpaperButton", &PreferencesModel::changeDesktopWallpaper,
     &PreferencesModel::setChangeDesktopWallpaper},
    {"iconButton", &PreferencesModel::showAppIcon, &PreferencesModel::setShowAppIcon},
    {"pauseWhenIdleButton", &PreferencesModel::pauseVideoWhenIdleTime,
     &PreferencesModel::setPauseVideoWhenIdleTime},
};

TEST_F(PreferencesWindowTest, EveryOutletIsInTheLayoutAndBoxesShowTheSettings) {
    // Both values are tried so that a box stuck in one state can't pass. The window is opened anew
    // each time because the boxes are filled at load.
    for (bool on : {true, false}) {
        for (const Box& b : kBoxes)
            (settings().*b.set)(on);
        settings().setIdlePauseTime(25);
        // Colour parts run to 255 and opacity to 100, so (255, 0, 0, 50) appears in the colour
        // well as (1, 0, 0, 0.5).
        settings().setColorModel(PreferencesColor::initWithR(255, 0, 0, 50));
        auto& view = open();
        for (const Box& b : kBoxes)
            EXPECT_EQ(view.state(b.outlet), on ? 1 : 0) << b.outlet;
        EXPECT_EQ(view.text("idleTimeTextField"), "25");
        EXPECT_EQ(view.color("backgroundColorWell"), (platform::Color{1, 0, 0, 0.5}));
        // Stays empty as long as the controller asks for no control that the layout lacks.
        EXPECT_TRUE(view.unknownControls.empty());
        for (const char* outlet :
             {"idleMinuteTextField", "idleHelpButton", "hotkeyButton", "hotkeyLabel", "iconLabel"})
            EXPECT_TRUE(view.hasControl(outlet)) << outlet;
        EXPECT_EQ(view.romanInputOnly, (std::vector<std::string>{"idleTimeTextField"}));
    }
}

TEST_F(PreferencesWindowTest, EachBoxWritesItsSettingAtOnce) {
    auto& view = open();
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.outlet);
        // On and then off: whatever the setting was before, at least one of the two writes has to
        // change it.
        for (int state : {1, 0}) {
            view.userSetState(b.outlet, state);
            EXPECT_EQ((settings().*b.get)(), state == 1);
        }
    }
}

TEST_F(PreferencesWindowTest, IdleFieldFollowsEveryEditThroughTheFilter) {
    struct Case {
        const char* typed;
        const char* field;
        std::int64_t stored;
    };
    // typed is the whole text after an edit, field is what the filter leaves, and stored is the
    // number saved from that. "xy12" loses one character and becomes "xy1", which is not a number
    // and is stored as 0. The window stays open across the rows, so each edit follows the one
    // before.
    const Case cases[] = {
        {"1", "1", 1},
        {"12", "12", 12},
        {"12a", "12", 12},
        {"", "1", 1},
        {"0", "1", 1},
        {"1500", "1000", 1000},
        {"007", "7", 7},
        {"a", "1", 1},
        {"xy12", "xy1", 0},  // pasted: the rest stays until further edits
        {"99999999999999999999", "1000", 1000},
    };
    auto& view = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view.userEditText("idleTimeTextField", c.typed);
        EXPECT_EQ(view.text("idleTimeTextField"), c.field);
        EXPECT_EQ(settings().idlePauseTime(), c.stored);
    }
    // The last row left 1000 stored, so finding 40 shows that the click on the field saved the new
    // text.
    view.setText("idleTimeTextField", "40");
    view.click("idleTimeTextField");  // Return in the field
    EXPECT_EQ(settings().idlePauseTime(), 40);
}

TEST_F(PreferencesWindowTest, ColourWellStoresWholeComponents) {
    struct Case {
        platform::Color picked;
        std::int64_t r, g, b, a;
    };
    // Components are cut to whole numbers, not rounded: 0.5 * 255 = 127.5 gives 127, 0.25 * 255 =
    // 63.75 gives 63, and an opacity of 0.999 gives 99.
    const Case cases[] = {
        {{1, 0, 0, 1}, 255, 0, 0, 100},
        {{0.5, 0.25, 1, 0.5}, 127, 63, 255, 50},
        {{0, 0, 0, 0.999}, 0, 0, 0, 99},
        {{0, 0, 0, 0}, 0, 0, 0, 100},  // the opacity rule: 0 means opaque
    };
    auto& view = open();
    for (const Case& c : cases) {
        view.userSetColor("backgroundColorWell", c.picked);
        const auto& color = settings().colorModel();
        EXPECT_EQ(color.r(), c.r);
        EXPECT_EQ(color.g(), c.g);
        EXPECT_EQ(color.b(), c.b);
        EXPECT_EQ(color.a(), c.a);
    }
}

TEST_F(PreferencesWindowTest, DesktopPictureNoticeOnlyBelowVersion26WhenChecked) {
    struct Case {
        int major;
        int state;
        bool notice;
    };
    // Of the versions tried, 15 brings the notice, and only when the box is switched on. Version
    // 16 is treated like 26 and shows none.
    for (Case c : {Case{15, 1, true}, Case{15, 0, false}, Case{26, 1, false}, Case{16, 1, false}}) {
        SCOPED_TRACE(c.major);
        sim.setSystemVersion(c.major);
        auto& alerts = sim.simViews().alerts();
        // The alert list belongs to sim and lasts through all the cases, so it is emptied before
        // each count.
        alerts.shown.clear();
        auto& view = open();
        view.userSetState("desktopWallpaperButton", c.state);
        ASSERT_EQ(alerts.shown.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            const auto& shown = alerts.shown.front();
            EXPECT_EQ(shown.alert.style, platform::AlertStyle::Informational);
            EXPECT_EQ(shown.alert.messageText,
                      "The desktop wallpaper will be changed with the live wallpaper.");
            EXPECT_EQ(shown.alert.buttons, (std::vector<std::string>{"OK"}));
            // The notice must be attached to the preferences window itself.
            EXPECT_EQ(shown.window, controller->window());
            alerts.answer(platform::kAlertFirstButtonReturn);
        }
    }
}

TEST_F(PreferencesWindowTest, IdleHelpExplainsInASheet) {
    auto& view = open();
    view.click("idleHelpButton");
    auto& alerts = sim.simViews().alerts();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].window, controller->window());
    // Only part of the text is compared, so the rest of the explanation can change without
    // breaking this test.
    EXPECT_NE(alerts.shown[0].alert.messageText.find("The idle time means"), std::string::npos);
}

TEST_F(PreferencesWindowTest, PauseRuleControlsFollowTheUsersPause) {
    const char* const rules[] = {"autoControlButton",        "pauseWhenFullscreen",
                                 "pauseWhenNoChargedButton", "pauseWhenIdleButton",
                                 "idleTimeTextField",        "idleHelpButton",
                                 "idleMinuteTextField"};
    // Set before the window opens, so the controls must already be disabled at load.
    settings().setIsVideoPause(true);
    auto& view = open();
    for (const char* c : rules)
        EXPECT_FALSE(view.isEnabled(c)) << c;
    // A box unrelated to the pause rules stays usable during the pause.
    EXPECT_TRUE(view.isEnabled("iconButton"));
    settings().setIsVideoPause(false);
    // The window is already open, and this notification makes it look at the pause flag again.
    sim.defaultCenter().post(kUpdateAutoSettingNotification);
    for (const char* c : rules)
        EXPECT_TRUE(view.isEnabled(c)) << c;
    // The check-box states are read once, at load.
    settings().setAutoModeControl(!settings().autoModeControl());
    sim.defaultCenter().post(kUpdateAutoSettingNotification);
    // The setting was flipped behind the window's back. The box still shows the old value, so the
    // two must differ even after the notification.
    EXPECT_NE(view.state("autoControlButton") == 1, settings().autoModeControl());
}

TEST_F(PreferencesWindowTest, ChineseVersionMovesTheHotKeyButtonAndIconBox) {
    for (bool chinese : {false, true}) {
        // The Chinese case supplies one translated string and the code "zh", and the other case
        // uses the default localization.
        sim.setLocalization(chinese ? platform::Localization({{"english_faq", "chinese_faq"}}, "zh")
                                    : platform::Localization());
        auto& view = open();
        using Key = std::pair<std::string, std::string>;
        if (chinese) {
            // Whole maps are compared, so an adjustment to any other pair of controls would fail
            // as well.
            EXPECT_EQ(view.spacings, (std::map<Key, double>{{{"hotkeyLabel", "hotkeyButton"}, -15},
                                                            {{"iconLabel", "iconButton"}, 10}}));
            EXPECT_EQ(view.preferredWidths, (std::map<std::string, double>{{"hotkeyButton", 80}}));
        } else {
            EXPECT_TRUE(view.spacings.empty());
            EXPECT_TRUE(view.preferredWidths.empty());
        }
    }
}

TEST_F(PreferencesWindowTest, HotKeyButtonShowsOneHotKeyWindowUntilItCloses) {
    auto& view = open();
    view.click("hotkeyButton");
    HotkeyWindowController* first = controller->existingHotkeyWindowController();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->window()->isKeyWindow());
    view.click("hotkeyButton");
    // A second click must bring back the same controller and not make another window.
    EXPECT_EQ(controller->existingHotkeyWindowController(), first);

    // Another window closing keeps it; its own closing drops it.
    int otherWindow = 0;
    // The address of a local variable stands for some other window, as the notification identifies
    // its sender by address.
    sim.defaultCenter().post(platform::kWindowWillCloseNotification, &otherWindow);
    EXPECT_EQ(controller->existingHotkeyWindowController(), first);
    // Closing the window destroys its controller, so first must not be used after this line.
    static_cast<platform::sim::SimLayoutWindow*>(first->window())->userClose();
    EXPECT_EQ(controller->existingHotkeyWindowController(), nullptr);
    EXPECT_EQ(sim.logLines().lines.back(), "HotkeyWindowController dealloced.");

    view.click("hotkeyButton");
    // Compared with null and not with first, because a new controller may be given the old one's
    // address.
    EXPECT_NE(controller->existingHotkeyWindowController(), nullptr);
    // The preferences window's own closing does not make one.
    controller->window()->close();
    // Destroys the controller while the platform is still running and after its own window has
    // closed.
    controller.reset();
}

}  // namespace
}  // namespace parvonel
