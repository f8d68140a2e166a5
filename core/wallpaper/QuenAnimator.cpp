/*
 * Runs the caller's changes inside one animation group and, when a completion is given, schedules
 * it on the main run loop for the same number of seconds later.
 */
#include "core/wallpaper/QuenAnimator.h"

#include "platform/Platform.h"

namespace parvonel {

namespace {
// The target under which the class's delayed performs are scheduled.
constexpr char kAnimatorTarget = 0;
}  // namespace

void QuenAnimator::animateWithDuration(double duration, const std::function<void()>& animation) {
    animateWithDuration(duration, animation, nullptr);
}

void QuenAnimator::animateWithDuration(double duration, const std::function<void()>& animation,
                                       std::function<void()> completion) {
    auto& context = platform::current().animationContext();
    context.beginGrouping();
    context.setDuration(duration);
    if (animation)
        animation();
    context.endGrouping();
    if (completion) {
        // The block is moved into the delayed perform, so it outlives this call. A default-mode
        // perform has to wait while the loop runs in another mode, such as event tracking.
        platform::mainRunLoop().performAfter(
            &kAnimatorTarget, "runEndBlock:", duration,
            [block = std::move(completion)] { runEndBlock(block); },
            platform::RunLoopMode::Default);
    }
}

void QuenAnimator::runEndBlock(const std::function<void()>& block) {
    if (block)
        block();
}

}  // namespace parvonel
