/*
 * Forms a display's two names from its position: a fixed key and a localized title. Position 1
 * gives "second_screen_1", so numbering after the main display starts at 1.
 */
#include "core/app/DisplayNames.h"

#include "platform/Format.h"
#include "platform/Platform.h"

namespace parvonel {

std::string displayKey(std::size_t position) {
    if (position == 0)
        return "main_screen";
    return platform::format("second_screen_%ld", static_cast<long>(position));
}

std::string displayTitle(std::size_t position) {
    if (position == 0)
        return platform::localized("Mac Display");
    return platform::format("%@ %ld", platform::localized("Display"), static_cast<long>(position));
}

}  // namespace parvonel
