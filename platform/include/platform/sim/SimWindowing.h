/*
 * Holds screens, views and windows as plain in-memory objects, so code written against the
 * platform interfaces can run without a desktop and a test can read back what it did. The window
 * server makes the windows and views; a window holds a content view, and views hold their
 * subviews, which together form a tree. Views and windows share one alpha implementation that
 * works out its value from the clock whenever it is read. Clocks, the notification centre and the
 * server are held by reference, so they must outlive the objects that use them.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Screens.h"
#include "platform/Window.h"

namespace platform::sim {

// Displays a test can add, remove and change; each change posts the screen
// parameters notification on the default centre, as the desktop would.
class SimScreens : public Screens {
  public:
    explicit SimScreens(NotificationCenter& center);
    // Returns a copy, so editing the result changes no display; changes go through the three
    // methods below.
    std::vector<Screen> screens() const override { return screens_; }

    void setScreens(std::vector<Screen> screens);
    void addScreen(const Rect& frame);
    void removeScreen(std::size_t position);

  private:
    NotificationCenter& center_;
    std::vector<Screen> screens_;
};

// Alpha that animates on the virtual clock, for sim windows and views.
template <class Interface>
class SimAlphaValue : public Interface {
  public:
    explicit SimAlphaValue(const Clock& clock) : clock_(clock) {}

    // Computed on each read, so no timer or run loop work drives a fade: a test moves the clock
    // and reads again.
    double alphaValue() const override { return alpha_.value(clock_.now()); }
    void setAlphaValue(double alpha) override { alpha_.set(alpha); }
    // The start time is taken from the clock at this call. With SimClock at 1766000000, a later
    // advance(0.5) makes reads use 1766000000.5, half a second into the animation. Because that
    // clock adds epoch and monotonic time, SimPlatform::setWallClock during an animation shifts
    // its progress too.
    void animateAlphaValue(double alpha, Seconds duration) override {
        alpha_.animate(alpha, duration, clock_.now());
    }
    // The value the running animation ends at (the alpha itself when idle).
    double targetAlphaValue() const { return alpha_.target(); }

  protected:
    const Clock& clock_;

  private:
    AnimatedValue alpha_{1};
};

// A view that records what tests assert.
class SimView : public SimAlphaValue<View>, public std::enable_shared_from_this<SimView> {
  public:
    SimView(const Clock& clock, const Rect& frame) : SimAlphaValue(clock), frame_(frame) {}
    ~SimView() override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    std::optional<Color> layerBackgroundColor() const override { return background_; }
    void setLayerBackgroundColor(std::optional<Color> color) override { background_ = color; }
    std::shared_ptr<PlayerLayer> playerLayer() const override { return playerLayer_; }
    void setPlayerLayer(std::shared_ptr<PlayerLayer> layer) override {
        playerLayer_ = std::move(layer);
    }
    void addSubview(std::shared_ptr<View> subview) override;
    void removeFromSuperview() override;
    // A copy that also shares ownership, so a caller can remove subviews while looping over the
    // result.
    std::vector<std::shared_ptr<View>> subviews() const override { return subviews_; }
    View* superview() const override { return superview_; }
    void setLayoutConstraints(std::optional<LayoutConstraints> constraints) override;
    std::optional<LayoutConstraints> layoutConstraints() const override { return constraints_; }
    void setHostedLayout(std::shared_ptr<LayoutView> layout) override {
        hostedLayout_ = std::move(layout);
    }
    std::shared_ptr<LayoutView> hostedLayout() const override { return hostedLayout_; }

    int setFrameCount = 0;  // calls of setFrame

  private:
    void detachChild(View* child);
    void layOut();

    Rect frame_;
    std::optional<Color> background_;
    std::shared_ptr<PlayerLayer> playerLayer_;
    std::vector<std::shared_ptr<View>> subviews_;
    // Not owning: the parent already owns its children through subviews_, and a shared_ptr back to
    // it would form a cycle that keeps both alive.
    SimView* superview_ = nullptr;
    std::optional<LayoutConstraints> constraints_;
    std::shared_ptr<LayoutView> hostedLayout_;
};

// Declared ahead because a window keeps a reference to its server while the server's list names
// the window type.
class SimWindowServer;

// A window that records level, alpha, frame, collection behaviour and the
// order calls it receives.
class SimWindow : public SimAlphaValue<Window> {
  public:
    enum class Order { Front, Back };

    SimWindow(SimWindowServer& server, const Clock& clock, const Rect& frame, unsigned styleMask);
    ~SimWindow() override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame, bool display, bool animate) override;
    WindowLevel level() const override { return level_; }
    void setLevel(WindowLevel level) override { level_ = level; }
    unsigned collectionBehavior() const override { return behavior_; }
    void setCollectionBehavior(unsigned behavior) override { behavior_ = behavior; }
    bool isOpaque() const override { return opaque_; }
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    Color backgroundColor() const override { return background_; }
    void setBackgroundColor(Color color) override { background_ = color; }
    bool hasShadow() const override { return shadow_; }
    void setHasShadow(bool shadow) override { shadow_ = shadow; }
    // Only appends to the record; visibility and stacking are not modelled. Calling orderFront()
    // and then orderBack() leaves orders as Front, Back.
    void orderFront() override { orders.push_back(Order::Front); }
    void orderBack() override { orders.push_back(Order::Back); }
    std::shared_ptr<View> contentView() const override { return content_; }
    void setContentView(std::shared_ptr<View> view) override;

    unsigned styleMask() const { return styleMask_; }
    std::vector<Order> orders;  // every orderFront / orderBack, in order
    int setFrameCount = 0;

  private:
    SimWindowServer& server_;
    Rect frame_;
    // Set at construction and has no setter, unlike the other recorded properties.
    unsigned styleMask_;
    WindowLevel level_ = windowLevelForKey(WindowLevelKey::Normal);
    unsigned behavior_ = 0;
    bool opaque_ = true;
    Color background_{1, 1, 1, 1};
    bool shadow_ = true;
    std::shared_ptr<View> content_;
};

class SimWindowServer : public WindowServer {
  public:
    explicit SimWindowServer(const Clock& clock) : clock_(clock) {}
    // The caller owns the window through the returned pointer; the server's own list does not keep
    // it alive.
    std::unique_ptr<Window> makeWindow(const Rect& contentRect, unsigned styleMask,
                                       BackingStore backing, bool defer) override;
    std::shared_ptr<View> makeView(const Rect& frame) override;

    // The windows alive now, in order of creation.
    const std::vector<SimWindow*>& windows() const { return windows_; }

  private:
    // Lets a window reach windows_, which the public interface exposes only as a const list.
    friend class SimWindow;
    const Clock& clock_;
    // Plain pointers, valid only while their windows live. windows() hands out this very vector,
    // so a loop over it must not create or destroy windows.
    std::vector<SimWindow*> windows_;
};

}  // namespace platform::sim
