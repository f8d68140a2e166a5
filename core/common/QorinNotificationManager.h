#pragma once

#include <string>

namespace parvonel {

// Posts user notifications, shown even while the program is in front.
class QorinNotificationManager {
  public:
    static QorinNotificationManager& sharedInstance();
    // Delivers at once; logs "Send notification success." when delivered.
    void sendNotification(const std::string& title, const std::string& message);
};

}  // namespace parvonel
