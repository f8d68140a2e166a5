// Global hot keys: the six slots of the settings registered as function keys.
#include <array>

#include "core/app/AppDelegate.h"
#include "core/common/QorinCommon.h"
#include "core/hotkeys/Hotkey.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Format.h"
#include "platform/Platform.h"

namespace parvonel {

void AppDelegate::updateUseHotkeys() {
    removeAllHotKeys();
    const QorinHotkeyModel& model = PreferencesModel::sharedInstance().hotkeyModel();
    const std::array<std::int64_t, 6> slots = {model.lastWallpaper(),   model.nextWallpaper(),
                                               model.pauseResume(),     model.mute(),
                                               model.hideDesktopIcon(), model.inappScreesaver()};
    for (const std::int64_t value : slots) {
        if (value == 0)
            continue;
        // A value outside F1–F12 (an edited settings file) has no key: code 0
        // would grab every key of the keyboard on X11.
        const std::uint32_t keyCode = QorinCommon::transferKVKWith(value);
        if (keyCode == 0)
            continue;
        addGlobalHotkey(keyCode, static_cast<std::uint32_t>(value));
    }
}

void AppDelegate::removeAllHotKeys() {
    auto& center = platform::current().hotKeys();
    for (const Hotkey& hotkey : hotkeyArray_) {
        const int status = center.unregisterHotKey(hotkey.ref());
        if (status != 0)
            platform::log(platform::format("UnregisterEventHotKey() was failed : %d", status));
        else
            platform::log("UnregisterEventHotKey success");
    }
    hotkeyArray_.clear();
}

void AppDelegate::addGlobalHotkey(std::uint32_t keyCode, std::uint32_t idNumber) {
    auto& center = platform::current().hotKeys();
    // Installed at the first registration and kept for the life of the process.
    if (!center.hasHandler())
        center.installHandler(&hotkeyHandler);
    platform::HotKeyRef ref = 0;
    const int status = center.registerHotKey(keyCode, 0, {kHotkeySignature, idNumber}, ref);
    if (status != 0) {
        platform::log(platform::format("RegisterEventHotKey() was failed : %d", status));
        return;
    }
    hotkeyArray_.emplace_back(ref);
    platform::log("RegisterEventHotKey success");
}

}  // namespace parvonel
