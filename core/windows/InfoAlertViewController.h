#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Popover.h"
#include "platform/ViewController.h"

namespace parvonel {

// The confirmation popover under the status item: a message with Confirm and
// Cancel. Semi-transient: working the status item closes it, which cancels.
class InfoAlertViewController : public platform::ViewController {
  public:
    // A new popover showing `info`; `confirmBlock` runs when the user confirms.
    // The caller shows it.
    static std::shared_ptr<platform::Popover> infoAlertPopover(const std::string& info,
                                                               std::function<void()> confirmBlock);

    explicit InfoAlertViewController(const std::shared_ptr<platform::Popover>& popover);
    ~InfoAlertViewController() override;

    const std::string& info() const { return info_; }
    void setInfo(std::string info) { info_ = std::move(info); }
    void setConfirmBlock(std::function<void()> block) { confirmBlock_ = std::move(block); }

    void confirmButtonAction();
    void CancelButtonAction();

  protected:
    void viewDidLoad() override;

  private:
    std::weak_ptr<platform::Popover> popover_;
    std::function<void()> confirmBlock_;
    std::string info_;
};

}  // namespace parvonel
