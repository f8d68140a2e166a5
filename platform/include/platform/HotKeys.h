#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Virtual key codes of the function keys, the codes hot keys are registered by.
inline constexpr std::uint32_t kVK_F1 = 122;
inline constexpr std::uint32_t kVK_F2 = 120;
inline constexpr std::uint32_t kVK_F3 = 99;
inline constexpr std::uint32_t kVK_F4 = 118;
inline constexpr std::uint32_t kVK_F5 = 96;
inline constexpr std::uint32_t kVK_F6 = 97;
inline constexpr std::uint32_t kVK_F7 = 98;
inline constexpr std::uint32_t kVK_F8 = 100;
inline constexpr std::uint32_t kVK_F9 = 101;
inline constexpr std::uint32_t kVK_F10 = 109;
inline constexpr std::uint32_t kVK_F11 = 103;
inline constexpr std::uint32_t kVK_F12 = 111;

// F1 to F12 in order: kFunctionKeyCodes[n - 1] is the code of Fn.
inline constexpr std::uint32_t kFunctionKeyCodes[12] = {kVK_F1, kVK_F2,  kVK_F3,  kVK_F4,
                                                        kVK_F5, kVK_F6,  kVK_F7,  kVK_F8,
                                                        kVK_F9, kVK_F10, kVK_F11, kVK_F12};

// 1 to 12 for the code of F1 to F12, 0 for any other code.
inline int functionKeyNumber(std::uint32_t keyCode) {
    for (int n = 1; n <= 12; ++n) {
        if (kFunctionKeyCodes[n - 1] == keyCode)
            return n;
    }
    return 0;
}

// Statuses of registration; any other non-zero value is a failure too.
inline constexpr int kHotKeyNoError = 0;
inline constexpr int kHotKeyBadValue = 2;    // a key code that names no usable key
inline constexpr int kHotKeyBadAccess = 10;  // another program holds the key

// The identifier a hot key is registered with and reported by.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
};

// Opaque handle of one registration; 0 is never a valid one.
using HotKeyRef = std::uint64_t;

// System-wide hot keys: keys pressed while any program is in front reach the
// handler on the main thread.
class HotKeyCenter {
  public:
    // Called on the main thread for each press of a registered key; returns a
    // status (0: handled).
    using Handler = std::function<int(const HotKeyID&)>;

    virtual ~HotKeyCenter() = default;
    // The handler every press goes to; installing again replaces it.
    virtual void installHandler(Handler handler) = 0;
    virtual bool hasHandler() const = 0;
    // Registers keyCode with the given modifiers (0: none). Returns 0 and sets
    // ref on success, otherwise a failure status and leaves ref alone.
    virtual int registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                               HotKeyRef& ref) = 0;
    virtual int unregisterHotKey(HotKeyRef ref) = 0;
};

}  // namespace platform
