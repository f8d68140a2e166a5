/*
 * Turns a hot-key event into a notification: the event's id is looked up among the slot values of
 * the current settings, and the name paired with the matching slot is posted. The slots are read
 * afresh on each event, so a changed hot key needs no update here.
 */
#include <array>
#include <utility>

#include "core/common/Notifications.h"
#include "core/hotkeys/Hotkey.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Platform.h"

namespace parvonel {

int hotkeyHandler(const platform::HotKeyID& hotKeyID) {
    const QorinHotkeyModel& model = PreferencesModel::sharedInstance().hotkeyModel();
    const std::array<std::pair<std::int64_t, const char*>, 6> slots = {{
        {model.lastWallpaper(), kKovraNotificationLastVideo},
        {model.nextWallpaper(), kKovraNotificationNextVideo},
        {model.pauseResume(), kKovraNotificationPauseResume},
        {model.mute(), kKovraNotificationMute},
        {model.hideDesktopIcon(), kKovraNotificationHideDesktopIcon},
        {model.inappScreesaver(), kKovraNotificationInappScreensaver},
    }};
    // The id is compared as a signed 32-bit number.
    const auto id = static_cast<std::int32_t>(hotKeyID.id);
    // The order of the table settles duplicates: with mute and pause/resume both at 5, id 5 posts
    // pause/resume and stops. An id that no slot holds posts nothing.
    for (const auto& [value, name] : slots) {
        if (value == id) {
            platform::defaultCenter().post(name);
            break;
        }
    }
    return 0;
}

}  // namespace parvonel
