#pragma once

#include <functional>
#include <memory>

#include "platform/Popover.h"
#include "platform/ViewController.h"

namespace parvonel {

// The first-run hint under the status item. Its button turns the hint off for
// good, closes it and runs the callback (which opens the status menu).
class StatusItemViewController : public platform::ViewController {
  public:
    // A new semi-transient popover; the caller shows it.
    static std::shared_ptr<platform::Popover> remindAlertPopover(std::function<void()> didClick);

    explicit StatusItemViewController(const std::shared_ptr<platform::Popover>& popover);
    ~StatusItemViewController() override;

    void noLongerRemind();

  private:
    void viewDidLoad() override;

    std::weak_ptr<platform::Popover> popover_;
    std::function<void()> didClickBlock_;
};

}  // namespace parvonel
