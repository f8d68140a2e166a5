/*
 * Builds the hint popover and handles its one button. The popover is given the controller as its
 * content, while the controller refers back only weakly, so the two do not keep each other alive.
 * A click records the hint as shown, closes the popover if it still exists, then runs the caller's
 * callback.
 */
#include "core/windows/StatusItemViewController.h"

#include "core/common/QorinCommon.h"
#include "platform/Platform.h"

namespace parvonel {

std::shared_ptr<platform::Popover> StatusItemViewController::remindAlertPopover(
    std::function<void()> didClick) {
    auto popover = platform::current().views().makePopover();
    popover->setAppearance(platform::kAppearanceNameAqua);
    auto controller = std::make_shared<StatusItemViewController>(popover);
    controller->didClickBlock_ = std::move(didClick);
    popover->setContentViewController(controller);
    popover->setBehavior(platform::PopoverBehavior::Semitransient);
    return popover;
}

StatusItemViewController::StatusItemViewController(
    const std::shared_ptr<platform::Popover>& popover)
    : platform::ViewController("StatusItemViewController"), popover_(popover) {}

StatusItemViewController::~StatusItemViewController() {
    platform::log("StatusItemViewController dismissed");
}

void StatusItemViewController::viewDidLoad() {
    view().setAction("noLongerRemindButton", [this] { noLongerRemind(); });
}

void StatusItemViewController::noLongerRemind() {
    QorinCommon::showViewDidShowed(QorinCommon::kStatusHintView);
    if (auto popover = popover_.lock())
        popover->close();
    // The callback may be empty, and calling an empty std::function would throw.
    if (didClickBlock_)
        didClickBlock_();
}

}  // namespace parvonel
