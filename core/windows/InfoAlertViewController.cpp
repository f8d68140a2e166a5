/*
 * Builds a confirmation popover whose controller shows a message and two buttons. The message and
 * the callback are set before the controller becomes the popover's content, so they are in place
 * when the view loads. Confirm runs the callback and then closes the popover; Cancel only closes
 * it.
 */
#include "core/windows/InfoAlertViewController.h"

#include "platform/Platform.h"

namespace parvonel {

std::shared_ptr<platform::Popover> InfoAlertViewController::infoAlertPopover(
    const std::string& info, std::function<void()> confirmBlock) {
    auto popover = platform::current().views().makePopover();
    popover->setAppearance(platform::kAppearanceNameAqua);
    auto controller = std::make_shared<InfoAlertViewController>(popover);
    controller->setInfo(info);
    controller->setConfirmBlock(std::move(confirmBlock));
    popover->setContentViewController(controller);
    popover->setBehavior(platform::PopoverBehavior::Semitransient);
    return popover;
}

// The popover holds this controller as its content, so a strong pointer back would form a cycle
// and neither would be freed.
InfoAlertViewController::InfoAlertViewController(const std::shared_ptr<platform::Popover>& popover)
    : platform::ViewController("InfoAlertViewController"), popover_(popover) {}

InfoAlertViewController::~InfoAlertViewController() {
    platform::log("InfoAlertViewController dismissed");
}

void InfoAlertViewController::viewDidLoad() {
    auto& v = view();
    // The label is filled once, here; a later setInfo changes info_ but not the text on screen.
    v.setText("infoTextfield", info_);
    v.setText("confirmButton", platform::localized("Confirm"));
    v.setText("cancelButton", platform::localized("Cancel"));
    v.setAction("confirmButton", [this] { confirmButtonAction(); });
    v.setAction("cancelButton", [this] { CancelButtonAction(); });
}

void InfoAlertViewController::confirmButtonAction() {
    // The callback runs before the popover is told to close, and the close follows even when no
    // callback was set.
    if (confirmBlock_)
        confirmBlock_();
    if (auto popover = popover_.lock())
        popover->close();
}

void InfoAlertViewController::CancelButtonAction() {
    if (auto popover = popover_.lock())
        popover->close();
}

}  // namespace parvonel
