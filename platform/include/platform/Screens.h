#pragma once

#include <vector>

#include "platform/Geometry.h"

namespace platform {

// Posted on the default centre (main thread, no object) when displays are
// added, removed, resized or rearranged. The real platform posts it once per
// burst of changes.
inline constexpr char kApplicationDidChangeScreenParametersNotification[] =
    "ApplicationDidChangeScreenParametersNotification";

// One display, in global screen coordinates (Geometry.h).
struct Screen {
    Rect frame;
    // The frame less the desktop's panels and docks.
    Rect visibleFrame;
    bool operator==(const Screen&) const = default;
};

// The displays, in the system's order: position 0 is the primary display.
// A display is known only by its position at the moment of a call.
class Screens {
  public:
    virtual ~Screens() = default;
    virtual std::vector<Screen> screens() const = 0;
};

}  // namespace platform
