#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/breaks/QorinTimer.h"
#include "core/wallpaper/ToolsViewFactory.h"
#include "platform/LayoutView.h"
#include "platform/View.h"

namespace parvonel {

// The bar of a break on the first display: the time left and a skip button.
// It counts down once; at the end, or on skip, it leaves its window and posts
// kScreenRemindAlertDidFinished, once.
class ScreenRemindAlertToolsView : public ToolsView,
                                   public std::enable_shared_from_this<ScreenRemindAlertToolsView> {
  public:
    // A bar counting down a break of that many seconds, showing them at once.
    static std::shared_ptr<ScreenRemindAlertToolsView> initWithTimeLeft(std::int64_t seconds);
    ~ScreenRemindAlertToolsView() override;

    std::shared_ptr<platform::View> view() const override { return view_; }
    void configureView();
    void updateLabelWithSeconds(std::int64_t seconds);
    void timeOutAction();
    // The prefix and the time left as hours (not wrapped), minutes, seconds.
    static std::string labelText(std::int64_t seconds);

    // The countdown label ("countdownLabel") and the skip button ("skipButton").
    platform::LayoutView& controls() { return *controls_; }
    bool isCounting() const { return static_cast<bool>(timer_); }

  private:
    ScreenRemindAlertToolsView() = default;

    std::shared_ptr<QorinTimer> timer_;
    std::shared_ptr<platform::View> view_;
    std::shared_ptr<platform::LayoutView> controls_;
    bool finished_ = false;
};

}  // namespace parvonel
