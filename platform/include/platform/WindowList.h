#pragma once

#include <string>
#include <vector>

namespace platform {

// A window's rectangle in global screen coordinates (origin at the top left of
// the first display, y down).
struct WindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const WindowBounds&) const = default;
};

// One window that is on screen now.
struct WindowInfo {
    std::string ownerName;  // the owning program's name
    int layer = 0;          // 0: ordinary application windows; others lie above or below
    WindowBounds bounds;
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
