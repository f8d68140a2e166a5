/*
 * Writes a log line to standard error behind the local date and time, in a single fprintf call.
 */
#include "platform/Log.h"

#include <cstdio>
#include <ctime>

namespace platform {

void StderrLogger::log(const std::string& line) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(stderr, "%s Parvonel: %s\n", stamp, line.c_str());
}

}  // namespace platform
