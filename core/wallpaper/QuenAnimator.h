#pragma once

#include <functional>

namespace parvonel {

// Runs a view animation: every change made through an animator proxy
// (platform::animator) inside the animation callback is animated over the
// duration. A completion runs that many seconds after the call, as a delayed
// perform in the main run loop's default mode, independent of when the
// animation itself ends.
class QuenAnimator {
  public:
    QuenAnimator() = delete;

    static void animateWithDuration(double duration, const std::function<void()>& animation);
    static void animateWithDuration(double duration, const std::function<void()>& animation,
                                    std::function<void()> completion);
    static void runEndBlock(const std::function<void()>& block);
};

}  // namespace parvonel
