#pragma once

#include <functional>
#include <memory>

#include "platform/Popover.h"
#include "platform/ViewController.h"

namespace parvonel {

// The one-time introduction of the in-app screensaver under the status item.
// Accepting turns the introduction off for good and starts the screensaver;
// declining (or any other close) leaves it due for the next start.
class InAppScreensaverViewController : public platform::ViewController {
  public:
    // A new semi-transient popover; the caller shows it.
    static std::shared_ptr<platform::Popover> remindAlertPopover(std::function<void()> didClick);

    explicit InAppScreensaverViewController(const std::shared_ptr<platform::Popover>& popover);
    ~InAppScreensaverViewController() override;

    void presentButtonAction();
    void cancelButtonAction();

  private:
    void viewDidLoad() override;

    std::weak_ptr<platform::Popover> popover_;
    std::function<void()> didClickBlock_;
};

}  // namespace parvonel
