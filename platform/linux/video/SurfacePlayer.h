#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Player.h"

namespace platform::real {

class MpvPlayerItem;

// A player of this platform as its player layer's view drives it: it draws
// into a native window of the view once that window is shown.
class SurfacePlayer : public Player {
  public:
    // Starts showing in the given X window (the player layer's surface).
    virtual void attach(std::int64_t wid, const std::string& vo, const std::string& hwdec) = 0;
    virtual void detach() = 0;
    virtual bool isAttached() const = 0;
    // The surface was hidden or shown again: nothing is drawn into a hidden one.
    virtual void setSurfaceVisible(bool visible) { (void)visible; }

    // Fill crops the picture to cover the output, fit shows all of it.
    virtual void setFill(bool fill) = 0;
    // Whether the player crops for fill itself; otherwise the view sizes the
    // surface to cover its frame and the window cuts off the overflow.
    virtual bool cropsToFill() const = 0;
    // A black veil over the picture, 0 (none) to 1 (black), over an output of
    // exactly the surface's size in pixels.
    virtual void setOverlay(double alpha, int outputWidth, int outputHeight) = 0;

    // Called when the current item's picture size becomes known or changes.
    virtual void setPresentationSizeHandler(std::function<void()> handler) = 0;

    virtual void seekCurrentToZero(MpvPlayerItem& item) = 0;
};

}  // namespace platform::real
