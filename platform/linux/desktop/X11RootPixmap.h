#pragma once

#include <cstdint>
#include <functional>

namespace platform::real {

// Draws into a copy of the root window's background (32-bit 0xffRRGGBB pixels,
// rows of `stride` bytes), which starts as the current background or black.
using RootDrawing = std::function<void(std::uint8_t* pixels, int width, int height, int stride)>;

// The part of the root window that a drawing paints over, in pixels.
struct RootArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Makes the drawn picture the root window's background pixmap (_XROOTPMAP_ID,
// ESETROOT_PMAP_ID), on a connection of its own whose resources outlive it;
// the previous pixmap of such a connection is freed. The current background is
// read back only when the drawing leaves some of the root uncovered. False when
// there is no X server or its visual is not 24-bit true colour.
bool updateRootBackground(const RootArea& painted, const RootDrawing& draw);

}  // namespace platform::real
