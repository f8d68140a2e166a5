/*
 * Runs the bar shown during a break: a one-second countdown feeds the label, and the end of the
 * countdown or the skip button closes the bar through the same path. The countdown and the button
 * reach the bar through weak pointers, so whoever holds the bar decides how long it lives. Closing
 * stops the countdown, detaches the view and announces the end.
 */
#include "core/breaks/ScreenRemindAlertToolsView.h"

#include <cstdio>

#include "core/common/Notifications.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
constexpr platform::Color kBarColor{0.5, 0.5, 0.5, 1.0};
}

std::shared_ptr<ScreenRemindAlertToolsView> ScreenRemindAlertToolsView::initWithTimeLeft(
    std::int64_t seconds) {
    std::shared_ptr<ScreenRemindAlertToolsView> bar(new ScreenRemindAlertToolsView());
    bar->timer_ = QorinTimer::initWithTimeLength(seconds);
    // Weakly: the countdown does not keep the bar alive.
    std::weak_ptr<ScreenRemindAlertToolsView> weak = bar;
    bar->timer_->setTimeLeftBlock([weak](std::int64_t left) {
        if (auto self = weak.lock())
            self->updateLabelWithSeconds(left);
    });
    bar->timer_->setTimeOutBlock([weak] {
        if (auto self = weak.lock())
            self->timeOutAction();
    });
    bar->configureView();
    // Needs the controls that configureView() has just loaded; the countdown's own first report
    // comes a second later.
    bar->updateLabelWithSeconds(seconds);
    return bar;
}

ScreenRemindAlertToolsView::~ScreenRemindAlertToolsView() {
    // The run loop's closure also owns the countdown, so letting go of timer_ alone would leave it
    // ticking.
    if (timer_)
        timer_->removeTimers();
}

void ScreenRemindAlertToolsView::configureView() {
    view_ = platform::current().windowServer().makeView({});
    view_->setLayerBackgroundColor(kBarColor);
    controls_ = platform::current().views().loadLayout("ScreenRemindAlertToolsView");
    view_->setHostedLayout(controls_);
    std::weak_ptr<ScreenRemindAlertToolsView> weak = weak_from_this();
    controls_->setAction("skipButton", [weak] {
        if (auto self = weak.lock())
            self->timeOutAction();
    });
}

std::string ScreenRemindAlertToolsView::labelText(std::int64_t seconds) {
    const std::string prefix = platform::localized("Have a break: ");
    char time[64];
    // Hours are not wrapped at a day: 3661 gives 01:01:01 and 90000 gives 25:00:00.
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60),
                  static_cast<long long>(seconds % 60));
    return prefix + time;
}

void ScreenRemindAlertToolsView::updateLabelWithSeconds(std::int64_t seconds) {
    controls_->setText("countdownLabel", labelText(seconds));
}

void ScreenRemindAlertToolsView::timeOutAction() {
    if (finished_)
        return;
    // Set before the post, so an observer that calls back in cannot cause a second one.
    finished_ = true;
    if (auto timer = std::move(timer_))
        timer->removeTimers();
    controls_->setText("countdownLabel", platform::localized("Have a break: ") + "00:00:00");
    view_->setAlphaValue(0);
    view_->removeFromSuperview();
    platform::defaultCenter().post(kScreenRemindAlertDidFinished);
}

}  // namespace parvonel
