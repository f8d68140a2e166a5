#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The desktop's user notifications: a title and a message, shown even while
// the program is in front.
class UserNotificationCenter {
  public:
    virtual ~UserNotificationCenter() = default;
    // Hands the notification to the desktop. `answered` (may be empty) runs
    // once on the main thread, perhaps before deliver() returns: true when the
    // desktop took it, false when it refused it or no notification service is
    // there. It never runs after the centre is destroyed.
    virtual void deliver(const std::string& title, const std::string& message,
                         std::function<void(bool delivered)> answered = nullptr) = 0;
};

class RecordingUserNotificationCenter : public UserNotificationCenter {
  public:
    struct Delivered {
        std::string title;
        std::string message;
    };
    // Answers at once; with `refuses` set the desktop turns every one down.
    void deliver(const std::string& title, const std::string& message,
                 std::function<void(bool delivered)> answered = nullptr) override {
        if (!refuses)
            delivered.push_back({title, message});
        if (answered)
            answered(!refuses);
    }
    std::vector<Delivered> delivered;
    bool refuses = false;
};

}  // namespace platform
