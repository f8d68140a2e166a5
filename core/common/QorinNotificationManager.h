#pragma once

#include <string>

namespace parvonel {

// Posts user notifications, shown even while the program is in front.
class QorinNotificationManager {
  public:
    static QorinNotificationManager& sharedInstance();
    // Hands it to the desktop at once; logs "Send notification success." once
    // the desktop has taken it, nothing when it refused.
    void sendNotification(const std::string& title, const std::string& message);
};

}  // namespace parvonel
