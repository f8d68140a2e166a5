#pragma once

#include <cstdint>

#include "platform/HotKeys.h"

namespace parvonel {

// The signature of the program's hot-key identifiers: the four characters "hotk".
inline constexpr std::uint32_t kHotkeySignature = 0x686F746B;

// One registered global hot key: the platform's handle, held without ownership
// (unregistering is the delegate's job).
class Hotkey {
  public:
    Hotkey() = default;
    explicit Hotkey(platform::HotKeyRef ref) : ref_(ref) {}
    platform::HotKeyRef ref() const { return ref_; }
    void setRef(platform::HotKeyRef ref) { ref_ = ref; }

  private:
    platform::HotKeyRef ref_ = 0;
};

// The hot-key handler: the first slot of the settings' hot-key model, in the
// order last, next, pause/resume, mute, hide icons, in-app screensaver, whose
// value equals the event's id posts its notification on the default centre.
// Returns 0 (handled) in every case.
int hotkeyHandler(const platform::HotKeyID& hotKeyID);

}  // namespace parvonel
