/*
 * Drives fades from times the caller passes in, with linear steps from the start value to the
 * target.
 */
#include "platform/Animation.h"

#include <algorithm>

#include "platform/Platform.h"

namespace platform {

void AlphaAnimator::setAlphaValue(double alpha) {
    target_.animateAlphaValue(alpha, current().animationContext().duration());
}

void AnimatedValue::animate(double target, Seconds duration, double now) {
    // Read before the fields change, so a fade interrupted at 0.5 continues from 0.5 without a
    // jump.
    from_ = value(now);
    to_ = target;
    start_ = now;
    duration_ = duration > 0 ? duration : 0;
    if (duration_ == 0)
        from_ = to_;
}

double AnimatedValue::value(double now) const {
    if (duration_ <= 0 || now >= start_ + duration_)
        return to_;
    if (now <= start_)
        return from_;
    const double progress = std::clamp((now - start_) / duration_, 0.0, 1.0);
    return from_ + (to_ - from_) * progress;
}

}  // namespace platform
