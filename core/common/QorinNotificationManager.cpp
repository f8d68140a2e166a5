/*
 * Passes title and message to the platform's user notifications and returns without waiting for
 * the outcome, which reaches the callback.
 */
#include "core/common/QorinNotificationManager.h"

#include "platform/Platform.h"

namespace parvonel {

QorinNotificationManager& QorinNotificationManager::sharedInstance() {
    return platform::shared<QorinNotificationManager>();
}

void QorinNotificationManager::sendNotification(const std::string& title,
                                                const std::string& message) {
    // The callback captures nothing, so it does not depend on this object's lifetime.
    platform::current().userNotifications().deliver(title, message, [](bool delivered) {
        if (delivered)
            platform::log("Send notification success.");
    });
}

}  // namespace parvonel
