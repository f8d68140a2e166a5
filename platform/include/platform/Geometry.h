#pragma once

namespace platform {

// Points in global screen coordinates: origin at the top left of the first
// display, y down.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(Point p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
};

// The side of an anchor rectangle next to which something is shown. MaxY, in
// these y-down coordinates, is the bottom edge: under a status-bar icon.
enum class RectEdge { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

}  // namespace platform
