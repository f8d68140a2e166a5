#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace platform::real {

class QtView;

// A borderless top-level window of the desktop. Levels on X11/EWMH:
//   below the normal level: a DESKTOP-type window (behind every ordinary
//     window); the backstop level is raised above the other desktop windows
//     (the desktop icons), the desktop level lowered below them;
//   the pop-up menu level and above: an override-redirect window, above
//     everything, even a focused full-screen window (which some window
//     managers put above _NET_WM_STATE_ABOVE).
// Alpha: 0 unmaps the window; in between, window opacity where a compositor
// runs, else the content view darkens (a black veil in the video).
// The window never takes the keyboard focus. Main thread only.
class QtWindow : public Window {
  public:
    QtWindow(const Clock& clock, const Rect& frame, unsigned styleMask);
    ~QtWindow() override;

    double alphaValue() const override { return alpha_.value(clock_.now()); }
    void setAlphaValue(double alpha) override;
    void animateAlphaValue(double alpha, Seconds duration) override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame, bool display, bool animate) override;
    WindowLevel level() const override { return level_; }
    void setLevel(WindowLevel level) override;
    unsigned collectionBehavior() const override { return behavior_; }
    void setCollectionBehavior(unsigned behavior) override;
    bool isOpaque() const override { return opaque_; }
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    Color backgroundColor() const override { return background_; }
    void setBackgroundColor(Color color) override { background_ = color; }
    bool hasShadow() const override { return false; }
    void setHasShadow(bool) override {}
    void orderFront() override;
    void orderBack() override;
    std::shared_ptr<View> contentView() const override;
    void setContentView(std::shared_ptr<View> view) override;

    QWidget* widget() const { return widget_.data(); }
    bool isMapped() const { return mapped_; }
    bool isOverrideRedirect() const { return overrideRedirect_; }

  private:
    bool wantsMapped() const;
    void updateMapping();
    void map();
    void unmap();
    void applyAlpha();
    void applyStacking();
    bool allDesktops() const { return behavior_ & kCollectionBehaviorCanJoinAllSpaces; }
    bool isPopUp() const { return level_ >= windowLevelForKey(WindowLevelKey::PopUpMenu); }

    const Clock& clock_;
    QPointer<QWidget> widget_;
    Rect frame_;
    AnimatedValue alpha_{1};
    QTimer alphaTicks_;
    QTimer unmapLater_;
    WindowLevel level_ = windowLevelForKey(WindowLevelKey::Normal);
    unsigned behavior_ = 0;
    bool opaque_ = true;
    Color background_{1, 1, 1, 1};
    bool orderedIn_ = false;
    bool mapped_ = false;
    bool overrideRedirect_ = false;
    bool compositor_ = false;
    std::shared_ptr<QtView> content_;
};

}  // namespace platform::real
