#pragma once

namespace platform {

// Answers of PowerSource::timeRemainingEstimate() besides a battery estimate in
// seconds.
inline constexpr double kTimeRemainingUnlimited = -2.0;  // on mains power
inline constexpr double kTimeRemainingUnknown = -1.0;    // still estimating

// The computer's power source.
class PowerSource {
  public:
    virtual ~PowerSource() = default;
    // kTimeRemainingUnlimited exactly when the computer runs on mains power.
    virtual double timeRemainingEstimate() = 0;
};

}  // namespace platform
