#pragma once

#include <memory>
#include <optional>

#include "platform/Animation.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/View.h"

namespace platform {

// Window levels, by key; a higher level lies in front of a lower one.
enum class WindowLevelKey {
    Desktop,       // the desktop: below the desktop icons and every window
    BackstopMenu,  // above the desktop icons, below ordinary windows
    Normal,        // ordinary windows
    PopUpMenu,     // above ordinary windows
};
using WindowLevel = int;
constexpr WindowLevel windowLevelForKey(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::Desktop:
            return -2000;
        case WindowLevelKey::BackstopMenu:
            return -20;
        case WindowLevelKey::Normal:
            return 0;
        case WindowLevelKey::PopUpMenu:
            return 101;
    }
    return 0;
}

// Collection behaviour flags: how a window takes part in virtual desktops
// and window cycling. On X11: join all spaces = sticky on every desktop;
// stationary and ignores cycle = skip taskbar and pager.
enum CollectionBehavior : unsigned {
    kCollectionBehaviorCanJoinAllSpaces = 1u << 0,
    kCollectionBehaviorStationary = 1u << 4,
    kCollectionBehaviorIgnoresCycle = 1u << 6,
};

enum StyleMask : unsigned {
    kStyleMaskBorderless = 0,
    kStyleMaskTitled = 1u << 0,
    kStyleMaskClosable = 1u << 1,
};

enum class BackingStore { Retained = 0, Nonretained = 1, Buffered = 2 };

// A top-level window. Its frame is in global screen coordinates (Geometry.h);
// without a title bar (no kStyleMaskTitled) the content area is the whole
// frame. The alpha of a window: 0 is invisible, 1 opaque; where no compositor
// runs the real platform shows alpha 0 as unmapped and fades as a black
// overlay in the content view's video. Main thread only.
class Window : public AlphaAnimatable {
  public:
    virtual Rect frame() const = 0;
    // Moves and resizes; the content view is resized to the new size.
    virtual void setFrame(const Rect& frame, bool display, bool animate) = 0;

    // The level set last (read back as set).
    virtual WindowLevel level() const = 0;
    virtual void setLevel(WindowLevel level) = 0;

    virtual unsigned collectionBehavior() const = 0;
    virtual void setCollectionBehavior(unsigned behavior) = 0;

    virtual bool isOpaque() const = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual Color backgroundColor() const = 0;
    virtual void setBackgroundColor(Color color) = 0;
    virtual bool hasShadow() const = 0;
    virtual void setHasShadow(bool shadow) = 0;

    // Brings the window in front of the others of its level and shows it.
    virtual void orderFront() = 0;
    // Sends the window behind the others of its level (it stays on screen,
    // subject to its alpha).
    virtual void orderBack() = 0;

    // The content view fills the content area; setting it resizes it so.
    virtual std::shared_ptr<View> contentView() const = 0;
    virtual void setContentView(std::shared_ptr<View> view) = 0;
};

// Makes windows and views.
class WindowServer {
  public:
    virtual ~WindowServer() = default;
    virtual std::unique_ptr<Window> makeWindow(const Rect& contentRect, unsigned styleMask,
                                               BackingStore backing, bool defer) = 0;
    virtual std::shared_ptr<View> makeView(const Rect& frame) = 0;
};

}  // namespace platform
