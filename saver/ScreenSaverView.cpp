/*
 * Runs a repeating animation from single host timers: each tick draws a frame and books the next,
 * until stopping drops the pending call.
 */
#include "saver/ScreenSaverView.h"

namespace kovra {

ScreenSaverView::ScreenSaverView(SaverHost& host, const Rect& frame, bool isPreview)
    : host_(host), frame_(frame), isPreview_(isPreview) {}

ScreenSaverView::~ScreenSaverView() = default;

void ScreenSaverView::startAnimation() {
    if (isAnimating_)
        return;
    isAnimating_ = true;
    scheduleFrame();
}

void ScreenSaverView::stopAnimation() {
    isAnimating_ = false;
    animationTimer_.reset();
}

void ScreenSaverView::setFrameSize(double width, double height) {
    frame_.width = width;
    frame_.height = height;
}

void ScreenSaverView::scheduleFrame() {
    // When a tick books the next one, this assignment destroys the handle of the call still
    // running.
    animationTimer_ = host_.scheduleAfter(animationTimeInterval_, [this] {
        animateOneFrame();
        if (isAnimating_)
            scheduleFrame();
    });
}

}  // namespace kovra
