#pragma once

#include <memory>

#include "saver/SaverHost.h"

namespace kovra {

// The base of a screen-saver view: the host makes it with the frame of the
// window it draws into, starts and stops its animation, and asks for its
// configuration sheet. While animating it calls `animateOneFrame` at the
// animation time interval.
class ScreenSaverView {
  public:
    ScreenSaverView(SaverHost& host, const Rect& frame, bool isPreview);
    virtual ~ScreenSaverView();
    ScreenSaverView(const ScreenSaverView&) = delete;
    ScreenSaverView& operator=(const ScreenSaverView&) = delete;

    virtual void startAnimation();
    virtual void stopAnimation();
    virtual void animateOneFrame() {}
    virtual void drawRect(const Rect&) {}
    virtual bool hasConfigureSheet() const { return false; }
    virtual ConfigureSheet* configureSheet() { return nullptr; }

    bool isAnimating() const { return isAnimating_; }
    bool isPreview() const { return isPreview_; }
    double animationTimeInterval() const { return animationTimeInterval_; }
    void setAnimationTimeInterval(double seconds) { animationTimeInterval_ = seconds; }

    Rect frame() const { return frame_; }
    Rect bounds() const { return Rect{0, 0, frame_.width, frame_.height}; }
    // The host's window changed size; the view follows it.
    void setFrameSize(double width, double height);

  protected:
    SaverHost& host() const { return host_; }

  private:
    void scheduleFrame();

    SaverHost& host_;
    Rect frame_;
    bool isPreview_;
    bool isAnimating_ = false;
    double animationTimeInterval_ = 1.0 / 30.0;
    std::unique_ptr<ScheduledCall> animationTimer_;
};

}  // namespace kovra
