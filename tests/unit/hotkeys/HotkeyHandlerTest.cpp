#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/hotkeys/Hotkey.h"
#include "core/settings/PreferencesModel.h"
#include "platform/sim/SimPlatform.h"

namespace {

using parvonel::PreferencesModel;
using parvonel::QorinCommon;
using parvonel::QorinHotkeyModel;

TEST(TransferKVK, MapsSlotValuesToFunctionKeyCodes) {
    const std::vector<std::pair<std::int64_t, std::uint32_t>> table = {
        {1, 122}, {2, 120},  {3, 99},   {4, 118},  {5, 96}, {6, 97}, {7, 98}, {8, 100},
        {9, 101}, {10, 109}, {11, 103}, {12, 111}, {0, 0},  {13, 0}, {-1, 0}, {1000, 0},
    };
    for (const auto& [value, code] : table)
        EXPECT_EQ(QorinCommon::transferKVKWith(value), code) << "slot value " << value;
}

class HotkeyHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {parvonel::kKovraNotificationLastVideo, parvonel::kKovraNotificationNextVideo,
              parvonel::kKovraNotificationPauseResume, parvonel::kKovraNotificationMute,
              parvonel::kKovraNotificationHideDesktopIcon,
              parvonel::kKovraNotificationInappScreensaver}) {
            platform::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posted.push_back(n.name); });
        }
    }
    void TearDown() override { platform::defaultCenter().removeObserver(this); }

    static void bind(std::int64_t last, std::int64_t next, std::int64_t pause, std::int64_t mute,
                     std::int64_t icons, std::int64_t saver) {
        QorinHotkeyModel model;
        model.setLastWallpaper(last);
        model.setNextWallpaper(next);
        model.setPauseResume(pause);
        model.setMute(mute);
        model.setHideDesktopIcon(icons);
        model.setInappScreesaver(saver);
        PreferencesModel::sharedInstance().setHotkeyModel(model);
    }

    platform::sim::SimPlatform sim;
    std::vector<std::string> posted;
};

TEST_F(HotkeyHandlerTest, PostsTheNotificationOfTheFirstMatchingSlotOnly) {
    struct Case {
        std::uint32_t id;
        std::vector<std::string> expected;
    };
    // last 1, next 2, pause 3, mute 5, icons 5 (a duplicate), saver 12.
    bind(1, 2, 3, 5, 5, 12);
    const std::vector<Case> cases = {
        {1, {parvonel::kKovraNotificationLastVideo}},
        {2, {parvonel::kKovraNotificationNextVideo}},
        {3, {parvonel::kKovraNotificationPauseResume}},
        {5, {parvonel::kKovraNotificationMute}},  // the earlier of two slots on one key
        {12, {parvonel::kKovraNotificationInappScreensaver}},
        {4, {}},  // a binding removed while its event was queued
        {0xFFFFFFFF, {}},
    };
    for (const auto& c : cases) {
        posted.clear();
        EXPECT_EQ(parvonel::hotkeyHandler({parvonel::kHotkeySignature, c.id}), 0);
        EXPECT_EQ(posted, c.expected) << "id " << c.id;
    }
}

}  // namespace
