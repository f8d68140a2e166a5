#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

// One window that is on screen now.
struct WindowInfo {
    std::string ownerName;  // the owning program's name
    int layer = 0;          // 0: ordinary application windows; others lie above or below
    Rect bounds;            // global screen coordinates
};

// The list of windows on screen, front to back, without desktop elements
// (desktop windows, the program's own wallpaper windows).
class WindowList {
  public:
    virtual ~WindowList() = default;
    // A fresh copy on every call; nothing is cached.
    virtual std::vector<WindowInfo> copyOnScreenWindows() = 0;
};

}  // namespace platform
