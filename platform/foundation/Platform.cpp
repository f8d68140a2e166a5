/*
 * Holds a pointer to the installed platform, through which the free functions reach its services.
 * The pointer does not own the platform, and the destructor clears it only after the shared
 * instances are gone, so they can still call current() while they go.
 */
#include "platform/Platform.h"

#include <cassert>

namespace platform {

namespace {
Platform* currentPlatform = nullptr;
}

Platform::~Platform() {
    destroySharedInstances();
    if (currentPlatform == this)
        currentPlatform = nullptr;
}

void Platform::destroySharedInstances() {
    // Instances may reach other instances while they go, so pop one at a time.
    for (;;) {
        std::shared_ptr<void> last;
        {
            // The lock covers only the pop. The instance is released outside it, so its destructor
            // may take this mutex again.
            std::lock_guard lock(sharedMutex_);
            if (shared_.empty())
                return;
            last = std::move(shared_.back().second);
            shared_.pop_back();
        }
        last.reset();
    }
}

Platform& current() {
    assert(currentPlatform && "no platform installed");
    return *currentPlatform;
}

bool hasCurrent() {
    return currentPlatform != nullptr;
}

void setCurrent(Platform* platform) {
    currentPlatform = platform;
}

void log(const std::string& line) {
    if (currentPlatform)
        currentPlatform->logger().log(line);
}

std::string localized(const std::string& key) {
    return currentPlatform ? currentPlatform->localization().localized(key) : key;
}

}  // namespace platform
