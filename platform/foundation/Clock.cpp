#include "platform/Clock.h"

#include <cmath>
#include <ctime>

namespace platform {

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t localDayNumber(double moment) {
    std::time_t t = static_cast<std::time_t>(std::floor(moment));
    std::tm tm{};
    localtime_r(&t, &tm);
    return daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday));
}

// Seconds since local midnight of the moment's day.
double secondsIntoLocalDay(double moment) {
    std::time_t t = static_cast<std::time_t>(std::floor(moment));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + (moment - std::floor(moment));
}
}  // namespace

std::int64_t calendarDaysBetween(double from, double to) {
    // Whole days as a calendar counts them: the date difference, less one when
    // the later moment's time of day has not yet reached the earlier one's.
    std::int64_t days = localDayNumber(to) - localDayNumber(from);
    double a = secondsIntoLocalDay(from);
    double b = secondsIntoLocalDay(to);
    if (days > 0 && b < a)
        --days;
    if (days < 0 && b > a)
        ++days;
    return days;
}

double localMidnight(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

}  // namespace platform
