#pragma once

#include <cstdint>

namespace platform {

// Wall-clock time as the system sees it.
class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00:00 UTC, with fraction.
    virtual double now() const = 0;
};

// Whole calendar days from one moment to another in the local time zone, as a
// calendar counts them (midnight to midnight); negative when `to` is earlier.
std::int64_t calendarDaysBetween(double from, double to);

// Seconds since 1970 of local midnight starting the given calendar date.
double localMidnight(int year, int month, int day);

}  // namespace platform
