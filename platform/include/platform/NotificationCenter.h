#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One posted notification. `object` identifies the poster (a window, a player
// item) and is what an observer's object filter compares; `text` carries a
// string object such as a settings-change tag.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::string text;
};

// Named notifications delivered synchronously, in the poster's call, to every
// matching observer in registration order. Main thread only.
class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // objectFilter nullptr: any poster.
    void addObserver(const void* observer, std::string name, Handler handler,
                     const void* objectFilter = nullptr);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, std::string_view name);

    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, std::string text = {});

    // Number of registrations (tests).
    std::size_t observerCount() const;
    std::size_t observerCount(const void* observer) const;

  private:
    struct Registration;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform
