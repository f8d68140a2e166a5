#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/Animation.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

namespace platform {

class LayoutView;
class PlayerLayer;

// Where a view sits in its superview, kept as the superview changes size.
// Unset members leave that part of the frame as it is. Offsets are in the
// superview's coordinates (y down): bottomOffset −100 puts the view's lower
// edge 100 points above the superview's lower edge.
struct LayoutConstraints {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> centerXOffset;  // view's centre x − superview's centre x
    std::optional<double> bottomOffset;   // view's bottom − superview's bottom
    bool operator==(const LayoutConstraints&) const = default;

    // The frame these constraints give inside a superview of the given bounds.
    Rect frameIn(const Rect& superBounds, const Rect& current) const {
        Rect r = current;
        if (width)
            r.width = *width;
        if (height)
            r.height = *height;
        if (centerXOffset)
            r.x = superBounds.x + (superBounds.width - r.width) / 2 + *centerXOffset;
        if (bottomOffset)
            r.y = superBounds.y + superBounds.height + *bottomOffset - r.height;
        return r;
    }
};

// A layer-backed view. Coordinates are y down, origin at the top left of the
// superview (or of the window's content area for a content view); bounds are
// (0, 0, width, height).
//
// Stacking, from back to front: the view's own layer, painted with its layer
// background colour (none: transparent); its player layer, if it has one;
// then its subviews in order, the last added in front.
//
// How the real platform renders this (X11 without a compositor cannot blend
// a window over video): a subview above a player layer that is a plain black
// view with alpha is drawn inside the video as an overlay of that alpha; an
// opaque subview with content is a native child window above the video.
// Views are made by WindowServer::makeView. Main thread only.
class View : public AlphaAnimatable {
  public:
    virtual Rect frame() const = 0;
    // Resizing a view re-applies the layout constraints of its subviews.
    virtual void setFrame(const Rect& frame) = 0;
    Rect bounds() const { return {0, 0, frame().width, frame().height}; }

    virtual std::optional<Color> layerBackgroundColor() const = 0;
    virtual void setLayerBackgroundColor(std::optional<Color> color) = 0;

    // The view's one player layer, drawn above its background and below its
    // subviews; nullptr removes it.
    virtual std::shared_ptr<PlayerLayer> playerLayer() const = 0;
    virtual void setPlayerLayer(std::shared_ptr<PlayerLayer> layer) = 0;

    // Adds in front of the other subviews (a view already elsewhere moves here);
    // the superview keeps it alive until it is removed.
    virtual void addSubview(std::shared_ptr<View> subview) = 0;
    virtual void removeFromSuperview() = 0;
    virtual std::vector<std::shared_ptr<View>> subviews() const = 0;
    virtual View* superview() const = 0;

    // Frame from constraints, applied now (when in a superview) and whenever
    // the superview's size changes; nullopt returns to a fixed frame.
    virtual void setLayoutConstraints(std::optional<LayoutConstraints> constraints) = 0;
    virtual std::optional<LayoutConstraints> layoutConstraints() const = 0;

    // A layout view's controls filling this view, in front of its subviews,
    // painted over the layer background colour; the view keeps the layout
    // view alive while it hosts it. nullptr removes it.
    virtual void setHostedLayout(std::shared_ptr<LayoutView> layout) = 0;
    virtual std::shared_ptr<LayoutView> hostedLayout() const = 0;
};

}  // namespace platform
