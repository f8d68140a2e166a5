/*
 * Delivers notifications to handlers registered under a name, directly on the caller's stack and
 * in the order they were added. post() first gathers the matching registrations and then calls
 * them, while removal both erases a registration and flags it, which is how a delivery already
 * under way learns to skip it. No lock is taken, so calls must not overlap between threads.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

// Shared, so that the list in post() keeps a handler alive while it runs, even if it removes
// itself. The observer and the filter serve only as addresses to compare.
struct NotificationCenter::Registration {
    const void* observer = nullptr;
    std::string name;
    const void* objectFilter = nullptr;
    Handler handler;
    bool removed = false;
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    // A handler may destroy the center during delivery. post() then goes on with its own list,
    // where these flags stop the remaining calls.
    for (auto& r : registrations_)
        r->removed = true;
}

// Duplicates are not merged: an observer added twice for a name is called twice, and one removal
// by that name drops both.
void NotificationCenter::addObserver(const void* observer, std::string name, Handler handler,
                                     const void* objectFilter) {
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = std::move(name);
    registration->objectFilter = objectFilter;
    registration->handler = std::move(handler);
    registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer)
            return false;
        r->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name) {
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer || r->name != name)
            return false;
        r->removed = true;
        return true;
    });
}

void NotificationCenter::post(const Notification& notification) {
    // Deliver to a snapshot, so handlers may add or remove registrations; one
    // removed during delivery is not called afterwards.
    std::vector<std::shared_ptr<Registration>> matching;
    for (const auto& r : registrations_) {
        if (r->name == notification.name &&
            (r->objectFilter == nullptr || r->objectFilter == notification.object)) {
            matching.push_back(r);
        }
    }
    for (const auto& r : matching) {
        if (!r->removed)
            r->handler(notification);
    }
}

void NotificationCenter::post(std::string name, const void* object, std::string text) {
    post(Notification{std::move(name), object, std::move(text)});
}

std::size_t NotificationCenter::observerCount() const {
    return registrations_.size();
}

std::size_t NotificationCenter::observerCount(const void* observer) const {
    return static_cast<std::size_t>(
        std::count_if(registrations_.begin(), registrations_.end(),
                      [&](const auto& r) { return r->observer == observer; }));
}

}  // namespace platform
