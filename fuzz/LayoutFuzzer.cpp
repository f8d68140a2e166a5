// The layout reader on arbitrary text: it gives a layout or nothing, and
// every control it lists is of a known class and found by its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/LayoutDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    const auto layout = platform::LayoutDescription::parse("Fuzzed", xml);
    if (!layout)
        return 0;
    for (const auto& control : layout->controls) {
        // A listed control is one the controllers can reach by name.
        if (!control.name.empty() && layout->control(control.name) == nullptr)
            std::abort();
        if (platform::LayoutDescription::typeOfClass(control.widgetClass) != control.type)
            std::abort();
    }
    return 0;
}
