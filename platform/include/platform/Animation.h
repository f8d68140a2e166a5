#pragma once

#include <functional>
#include <vector>

#include "platform/RunLoop.h"

namespace platform {

// The duration that changes made through an animator proxy take. Groups nest;
// outside any group the duration is the platform's default of 0.25 seconds.
// Main thread only.
class AnimationContext {
  public:
    static constexpr Seconds kDefaultDuration = 0.25;

    void beginGrouping() { durations_.push_back(kDefaultDuration); }
    void endGrouping() {
        if (!durations_.empty())
            durations_.pop_back();
    }
    void setDuration(Seconds duration) {
        if (!durations_.empty())
            durations_.back() = duration;
    }
    Seconds duration() const { return durations_.empty() ? kDefaultDuration : durations_.back(); }

  private:
    std::vector<Seconds> durations_;
};

// Something whose alpha can be set at once or animated (windows and views).
class AlphaAnimatable {
  public:
    virtual ~AlphaAnimatable() = default;
    // The alpha now (mid-animation: the value on screen at this moment).
    virtual double alphaValue() const = 0;
    // Sets the alpha at once, ending any running alpha animation.
    virtual void setAlphaValue(double alpha) = 0;
    // Moves the alpha linearly from its present value to `alpha` over
    // `duration` seconds of the platform clock; a duration of 0 or less sets it
    // at once. A later call replaces a running animation from where it is.
    virtual void animateAlphaValue(double alpha, Seconds duration) = 0;
};

// The animator proxy: a change made through it is animated over the duration
// of the current animation context.
class AlphaAnimator {
  public:
    explicit AlphaAnimator(AlphaAnimatable& target) : target_(target) {}
    void setAlphaValue(double alpha);

  private:
    AlphaAnimatable& target_;
};
inline AlphaAnimator animator(AlphaAnimatable& target) {
    return AlphaAnimator(target);
}

// A value that moves linearly from one number to another over a span of
// clock time; the shared arithmetic of the platforms' alpha animations.
class AnimatedValue {
  public:
    explicit AnimatedValue(double value = 0) : from_(value), to_(value) {}

    void set(double value) {
        from_ = to_ = value;
        duration_ = 0;
    }
    // Starts from the value at `now`.
    void animate(double target, Seconds duration, double now);
    double value(double now) const;
    double target() const { return to_; }
    bool isAnimating(double now) const { return duration_ > 0 && now < start_ + duration_; }
    // The clock time at which the running animation ends (now when idle).
    double endTime() const { return start_ + duration_; }

  private:
    double from_;
    double to_;
    double start_ = 0;
    Seconds duration_ = 0;
};

}  // namespace platform
