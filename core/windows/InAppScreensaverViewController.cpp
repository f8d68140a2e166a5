/*
 * Builds a popover around a controller with two buttons and reacts to them. The controller becomes
 * the popover's content and refers back to it only weakly, so the two do not keep each other
 * alive. Presenting marks the introduction as shown, closes the popover and runs the caller's
 * callback, while cancelling only closes it.
 */
#include "core/windows/InAppScreensaverViewController.h"

#include "core/common/QorinCommon.h"
#include "platform/Platform.h"

namespace parvonel {

std::shared_ptr<platform::Popover> InAppScreensaverViewController::remindAlertPopover(
    std::function<void()> didClick) {
    auto popover = platform::current().views().makePopover();
    popover->setAppearance(platform::kAppearanceNameAqua);
    auto controller = std::make_shared<InAppScreensaverViewController>(popover);
    controller->didClickBlock_ = std::move(didClick);
    popover->setContentViewController(controller);
    popover->setBehavior(platform::PopoverBehavior::Semitransient);
    return popover;
}

InAppScreensaverViewController::InAppScreensaverViewController(
    const std::shared_ptr<platform::Popover>& popover)
    : platform::ViewController("InAppScreensaverViewController"), popover_(popover) {}

InAppScreensaverViewController::~InAppScreensaverViewController() {
    platform::log("InAppScreensaverViewController dismissed");
}

void InAppScreensaverViewController::viewDidLoad() {
    view().setAction("presentButton", [this] { presentButtonAction(); });
    view().setAction("cancelButton", [this] { cancelButtonAction(); });
}

void InAppScreensaverViewController::presentButtonAction() {
    // Recorded first, so the introduction already counts as shown when the callback starts its
    // work.
    QorinCommon::showViewDidShowed(QorinCommon::kScreensaverIntroView);
    if (auto popover = popover_.lock())
        popover->close();
    if (didClickBlock_)
        didClickBlock_();
}

void InAppScreensaverViewController::cancelButtonAction() {
    // If the popover is already gone, lock() gives null and there is nothing left to close.
    if (auto popover = popover_.lock())
        popover->close();
}

}  // namespace parvonel
