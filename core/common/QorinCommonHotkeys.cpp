/*
 * Turns a hot-key slot value into a virtual key code by table lookup.
 */
#include "core/common/QorinCommon.h"
#include "platform/HotKeys.h"

namespace parvonel {

std::uint32_t QorinCommon::transferKVKWith(std::int64_t value) {
    if (value < 1 || value > 12)
        return 0;
    // Slots count from 1 and the table from 0: slot 12 reads index 11.
    return platform::kFunctionKeyCodes[value - 1];
}

}  // namespace parvonel
