#pragma once

#include <string>
#include <vector>

namespace platform {

// The desktop's user notifications: a title and a message, shown even while
// the program is in front.
class UserNotificationCenter {
  public:
    virtual ~UserNotificationCenter() = default;
    // Returns true when the notification was delivered to the desktop.
    virtual bool deliver(const std::string& title, const std::string& message) = 0;
};

class RecordingUserNotificationCenter : public UserNotificationCenter {
  public:
    struct Delivered {
        std::string title;
        std::string message;
    };
    bool deliver(const std::string& title, const std::string& message) override {
        delivered.push_back({title, message});
        return true;
    }
    std::vector<Delivered> delivered;
};

}  // namespace platform
