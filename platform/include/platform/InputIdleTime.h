#pragma once

namespace platform {

// How long the user has left keyboard and pointer alone.
class InputIdleTime {
  public:
    virtual ~InputIdleTime() = default;
    // Seconds since the last input event of any kind.
    virtual double secondsSinceLastInputEvent() = 0;
};

}  // namespace platform
