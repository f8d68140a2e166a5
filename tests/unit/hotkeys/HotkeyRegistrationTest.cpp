/*
 * Checks how the six hotkey slots in the settings become system hotkeys and how a key press comes
 * out as a posted notification. The fixture listens for the six action names and collects what
 * arrives in posted, while the simulated hotkey service shows what is registered. The first bind
 * in a test comes before launch, which registers from the stored model; a later bind reaches the
 * running app as a settings change and makes it register anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/Notifications.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

class HotkeyRegistrationTest : public AppDelegateFixture {
  protected:
    void SetUp() override {
        for (const char* name :
             {kKovraNotificationLastVideo, kKovraNotificationNextVideo,
              kKovraNotificationPauseResume, kKovraNotificationMute,
              kKovraNotificationHideDesktopIcon, kKovraNotificationInappScreensaver}) {
            // The callback captures this, so it must not outlive the fixture. Using this as the
            // observer key lets the one call in TearDown drop all six.
            platform::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posted.push_back(n.name); });
        }
    }
    void TearDown() override { platform::defaultCenter().removeObserver(this); }

    // Slots in the order last, next, pause/resume, mute, hide icons, screensaver.
    void bind(std::vector<std::int64_t> v) {
        // Starts from an empty model and sets all six slots, so v needs six elements; the indexes
        // are not checked.
        QorinHotkeyModel model;
        model.setLastWallpaper(v[0]);
        model.setNextWallpaper(v[1]);
        model.setPauseResume(v[2]);
        model.setMute(v[3]);
        model.setHideDesktopIcon(v[4]);
        model.setInappScreesaver(v[5]);
        settings().setHotkeyModel(model);
    }
    std::vector<std::uint32_t> registeredCodes() {
        std::vector<std::uint32_t> codes;
        for (const auto& r : sim.simHotKeys().registrations)
            codes.push_back(r.keyCode);
        return codes;
    }
    // Counts whole lines equal to line, starting at index from, which must not be greater than the
    // number of lines logged.
    long logCount(const std::string& line, std::size_t from = 0) {
        const auto& lines = sim.logLines().lines;
        return std::count(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line);
    }

    std::vector<std::string> posted;
};

TEST_F(HotkeyRegistrationTest, LaunchRegistersTheBoundKeysAndPressesPostTheirActions) {
    bind({0, 2, 0, 5, 0, 0});
    launch();
    // Slot value 2 means F2 with key code 120, and 5 means F5 with code 96. Slots holding 0
    // register nothing, and the codes come in slot order.
    EXPECT_EQ(registeredCodes(), (std::vector<std::uint32_t>{120, 96}));
    for (const auto& r : sim.simHotKeys().registrations) {
        EXPECT_EQ(r.modifiers, 0u);
        EXPECT_EQ(r.id.signature, 0x686F746Bu);
    }
    struct Press {
        std::uint32_t keyCode;
        std::vector<std::string> expected;
    };
    const std::vector<Press> presses = {
        {platform::kVK_F2, {kKovraNotificationNextVideo}},
        {platform::kVK_F5, {kKovraNotificationMute}},
        {platform::kVK_F3, {}},  // stays with the system
        {platform::kVK_F1, {}},
    };
    for (const auto& p : presses) {
        posted.clear();
        sim.simHotKeys().press(p.keyCode);
        EXPECT_EQ(posted, p.expected) << "key code " << p.keyCode;
    }
    EXPECT_EQ(sim.simHotKeys().lastStatus, 0);
}

TEST_F(HotkeyRegistrationTest, ChangedBindingsReRegisterEverySlot) {
    bind({1, 2, 0, 0, 0, 0});
    launch();
    // Taken after launch, so the counts below leave out the launch itself: F1 and F2 are dropped,
    // then F3, F4, F6 and F12 are added.
    const std::size_t mark = sim.logLines().lines.size();
    bind({0, 0, 3, 4, 6, 12});  // the router re-registers on "refresh_hotkeys"
    EXPECT_EQ(registeredCodes(), (std::vector<std::uint32_t>{99, 118, 97, 111}));
    EXPECT_EQ(logCount("UnregisterEventHotKey success", mark), 2);
    EXPECT_EQ(logCount("RegisterEventHotKey success", mark), 4);
    EXPECT_EQ(app->hotkeyArray().size(), 4u);

    bind({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(registeredCodes().empty());
    EXPECT_TRUE(app->hotkeyArray().empty());
    EXPECT_EQ(sim.simHotKeys().installs, 1);  // the handler is installed once
}

TEST_F(HotkeyRegistrationTest, TwoSlotsOnOneKeyActAsTheEarlierOnePerPress) {
    bind({0, 0, 7, 7, 0, 0});
    launch();
    sim.simHotKeys().press(platform::kVK_F7);
    // One press gives one notification: pause/resume comes before mute in slot order, so it wins.
    EXPECT_EQ(posted, std::vector<std::string>{kKovraNotificationPauseResume});
}

TEST_F(HotkeyRegistrationTest, AKeyHeldElsewhereIsLoggedAndTheOthersStillRegister) {
    // Set before launch, because registration happens there.
    sim.simHotKeys().heldByOthers = {platform::kVK_F7};
    bind({7, 8, 0, 0, 0, 0});
    launch();
    EXPECT_EQ(logCount("RegisterEventHotKey() was failed : 10"), 1);
    EXPECT_EQ(registeredCodes(), std::vector<std::uint32_t>{platform::kVK_F8});
    // The array holds the keys that did register, so the refused F7 leaves no entry.
    EXPECT_EQ(app->hotkeyArray().size(), 1u);
}

TEST_F(HotkeyRegistrationTest, SlotValuesOutsideTheFunctionKeysAreSkipped) {
    bind({13, -1, 1000, 0, 0, 3});
    launch();
    // The 3 sits in the last slot, which shows that 13, -1 and 1000 before it do not stop the
    // pass.
    EXPECT_EQ(registeredCodes(), std::vector<std::uint32_t>{platform::kVK_F3});
    EXPECT_EQ(logCount("RegisterEventHotKey() was failed : 2"), 0);
}

}  // namespace
}  // namespace parvonel::testing
