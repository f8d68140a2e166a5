/*
 * Tests the hot key window, where six lists each bind a function key to one action. open stores a
 * set of bindings, shows a new window over them and returns its recording view. Tests then pick
 * keys as a user would and compare three things: the stored model, the lists on screen and the
 * number of refresh_hotkeys broadcasts. Bindings travel as six integers, in which 0 means no key
 * and 1 to 12 mean F1 to F12.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/common/Notifications.h"
#include "core/settings/PreferencesModel.h"
#include "core/windows/HotkeyWindowController.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

// The order must match modelOf and keysOf: position i here names the list that shows element i of
// Keys.
const char* const kLists[] = {"lastButton", "nextButton",        "pauseButton",
                              "muteButton", "hideDesktopButton", "inappScreensaverButton"};
using Keys = std::array<int, 6>;

QorinHotkeyModel modelOf(const Keys& k) {
    QorinHotkeyModel m;
    m.setLastWallpaper(k[0]);
    m.setNextWallpaper(k[1]);
    m.setPauseResume(k[2]);
    m.setMute(k[3]);
    m.setHideDesktopIcon(k[4]);
    m.setInappScreesaver(k[5]);
    return m;
}

// The int() conversions are spelled out because a braced list does not accept a narrowing
// conversion.
Keys keysOf(const QorinHotkeyModel& m) {
    return {int(m.lastWallpaper()), int(m.nextWallpaper()),   int(m.pauseResume()),
            int(m.mute()),          int(m.hideDesktopIcon()), int(m.inappScreesaver())};
}

class HotkeyWindowTest : public ::testing::Test {
  protected:
    HotkeyWindowTest() {
        sim.defaultCenter().addObserver(this, kPreferencesRefershNotification,
                                        [this](const platform::Notification& n) {
                                            if (n.text == "refresh_hotkeys")
                                                ++broadcasts;
                                        });
    }
    ~HotkeyWindowTest() override { sim.defaultCenter().removeObserver(this); }
    platform::sim::RecordingLayoutView& open(const Keys& keys) {
        // The bindings are stored before the window is made, since it fills its lists from the
        // settings.
        PreferencesModel::sharedInstance().setHotkeyModel(modelOf(keys));
        // Reset after the model is stored, so that only broadcasts from here on count.
        broadcasts = 0;
        controller = std::make_unique<HotkeyWindowController>();
        controller->showWindowController();
        return static_cast<platform::sim::RecordingLayoutView&>(
            controller->window()->contentView());
    }
    Keys shownKeys(platform::sim::RecordingLayoutView& view) {
        Keys k{};
        for (std::size_t i = 0; i < 6; ++i)
            k[i] = view.intValue(kLists[i]);
        return k;
    }

    platform::sim::SimPlatform sim;
    std::unique_ptr<HotkeyWindowController> controller;
    int broadcasts = 0;
};

TEST_F(HotkeyWindowTest, ListsOfferNoKeyAndF1ToF12AndShowTheBindings) {
    auto& view = open({1, 2, 3, 4, 0, 12});
    for (const char* list : kLists) {
        const auto* control = view.layout()->control(list);
        ASSERT_NE(control, nullptr) << list;
        // "No key" comes first and the twelve function keys follow, so an item's index is also the
        // stored key number.
        ASSERT_EQ(control->items.size(), 13u) << list;
        EXPECT_EQ(control->items[1], "F1");
        EXPECT_EQ(control->items[12], "F12");
    }
    EXPECT_EQ(shownKeys(view), (Keys{1, 2, 3, 4, 0, 12}));
    EXPECT_TRUE(view.unknownControls.empty());
}

TEST_F(HotkeyWindowTest, AChoiceIsStoredAtOnceAndAKeyServesOneActionOnly) {
    struct Case {
        const char* label;
        Keys before;
        std::size_t list;
        int pick;
        Keys after;
        int broadcasts;
    };
    // Each row gives the bindings before, the list used, the key picked, the bindings after and
    // the broadcasts expected. In the second row list 1 picks F1, which list 0 holds, so list 0
    // drops to 0 and the result is {0, 1, 3, 4, 5, 6}. Both changes go out as one broadcast.
    // Picking 0 clears no other list, because several actions may have no key, and picking the key
    // already shown announces nothing.
    const Case cases[] = {
        {"a free key", {1, 2, 3, 4, 5, 6}, 0, 9, {9, 2, 3, 4, 5, 6}, 1},
        {"a key another action holds", {1, 2, 3, 4, 5, 6}, 1, 1, {0, 1, 3, 4, 5, 6}, 1},
        {"no key leaves other empty lists", {0, 2, 0, 4, 5, 6}, 1, 0, {0, 0, 0, 4, 5, 6}, 1},
        {"the key already shown", {1, 2, 3, 4, 5, 6}, 2, 3, {1, 2, 3, 4, 5, 6}, 0},
        {"a key held twice in the file", {7, 2, 3, 7, 5, 6}, 0, 7, {7, 2, 3, 0, 5, 6}, 1},
        {"the last list", {1, 2, 3, 4, 5, 6}, 5, 1, {0, 2, 3, 4, 5, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto& view = open(c.before);
        view.userSetIntValue(kLists[c.list], c.pick);
        EXPECT_EQ(keysOf(PreferencesModel::sharedInstance().hotkeyModel()), c.after);
        EXPECT_EQ(shownKeys(view), c.after);
        EXPECT_EQ(broadcasts, c.broadcasts);
    }
}

TEST_F(HotkeyWindowTest, ANewControllerShowsTheSettingsAgain) {
    auto& view = open({1, 2, 3, 4, 5, 6});
    view.userSetIntValue("muteButton", 11);
    // The old controller goes first, so F11 can reach the new window only through the stored
    // settings.
    controller.reset();
    controller = std::make_unique<HotkeyWindowController>();
    controller->showWindowController();
    auto& again =
        static_cast<platform::sim::RecordingLayoutView&>(controller->window()->contentView());
    EXPECT_EQ(shownKeys(again), (Keys{1, 2, 3, 11, 5, 6}));
}

}  // namespace
}  // namespace parvonel
