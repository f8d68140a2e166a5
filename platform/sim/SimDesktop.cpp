/*
 * Simulates the desktop picture and hot keys in memory, recording requests and registrations.
 * press() looks up a registration by key and sends its id through deliver() to the handler, whose
 * status is kept in lastStatus.
 */
#include "platform/sim/SimDesktop.h"

#include <algorithm>

#include "platform/Files.h"

namespace platform::sim {

bool SimDesktopPicture::setDesktopImage(const std::string& path, std::size_t screenIndex) {
    // Recorded before the check, so failed requests are listed too; pictures changes only for an
    // existing file.
    requests.emplace_back(screenIndex, path);
    if (!fileExists(path))
        return false;
    pictures[screenIndex] = path;
    return true;
}

// A key that is no function key gives kHotKeyBadValue even if others hold it. ref is written only
// on success.
int SimHotKeyCenter::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                                    HotKeyRef& ref) {
    if (functionKeyNumber(keyCode) == 0)
        return kHotKeyBadValue;
    if (std::find(heldByOthers.begin(), heldByOthers.end(), keyCode) != heldByOthers.end())
        return kHotKeyBadAccess;
    ref = nextRef_++;
    registrations.push_back({ref, keyCode, modifiers, id});
    return kHotKeyNoError;
}

int SimHotKeyCenter::unregisterHotKey(HotKeyRef ref) {
    auto it = std::find_if(registrations.begin(), registrations.end(),
                           [ref](const Registration& r) { return r.ref == ref; });
    if (it == registrations.end())
        return kHotKeyBadValue;
    registrations.erase(it);
    return kHotKeyNoError;
}

bool SimHotKeyCenter::press(std::uint32_t keyCode) {
    // One press is one event, however many registrations share the key.
    for (const auto& r : registrations) {
        if (r.keyCode == keyCode && r.modifiers == 0) {
            deliver(r.id);
            return true;
        }
    }
    return false;
}

int SimHotKeyCenter::deliver(HotKeyID id) {
    // Without a handler the delivery counts as successful.
    lastStatus = handler_ ? handler_(id) : kHotKeyNoError;
    return lastStatus;
}

}  // namespace platform::sim
