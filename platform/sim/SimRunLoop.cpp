/*
 * Moves virtual time forward by jumping from one due time to the next, so work sees its own
 * moment, and finishes at the requested end.
 */
#include "platform/sim/SimRunLoop.h"

namespace platform::sim {

void SimRunLoop::advance(Seconds seconds) {
    const double end = time_.monotonic + seconds;
    runDue();
    for (;;) {
        auto due = nextDueTime();
        if (!due || *due > end + 1e-9)
            break;
        if (*due > time_.monotonic)
            time_.monotonic = *due;
        if (runDue() == 0)
            break;
    }
    time_.monotonic = end;
    runDue();
}

}  // namespace platform::sim
