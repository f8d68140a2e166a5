/*
 * Shows a popover whose mute box and slider are filled from the shared settings once, when the
 * view loads. After that, data flows the other way: each control's action writes its new state to
 * the settings, and the slider's also refreshes the label. The label takes its number from the
 * slider, not from the settings.
 */
#include "core/windows/VolumeViewController.h"

#include "core/settings/PreferencesModel.h"
#include "platform/Format.h"
#include "platform/Platform.h"

namespace parvonel {

std::shared_ptr<platform::Popover> VolumeViewController::showAlertPopoverOnView(
    platform::StatusItem* anchor, platform::Rect rect) {
    auto popover = platform::current().views().makePopover();
    popover->setAppearance(platform::kAppearanceNameAqua);
    popover->setContentViewController(std::make_shared<VolumeViewController>(popover));
    popover->setBehavior(platform::PopoverBehavior::Transient);
    popover->showRelativeToRect(rect, anchor, platform::RectEdge::MaxY);
    return popover;
}

VolumeViewController::VolumeViewController(const std::shared_ptr<platform::Popover>& popover)
    : platform::ViewController("VolumeViewController"), popover_(popover) {}

VolumeViewController::~VolumeViewController() {
    platform::log("VolumeViewController dismissed");
}

void VolumeViewController::viewDidLoad() {
    auto& settings = PreferencesModel::sharedInstance();
    auto& v = view();
    v.setState("videoMutedButton",
               settings.isVideoMute() ? platform::kControlStateOn : platform::kControlStateOff);
    v.setAction("videoMutedButton", [this] { videoMutedAction(); });
    // The slider holds whole numbers, so a fractional level is cut for display: 62.7 would show as
    // 62. The setting itself is not rewritten here.
    v.setIntValue("volumeSlider", static_cast<int>(settings.volumeLevel()));
    v.setAction("volumeSlider", [this] { volumeSliderAction(); });
    v.setAction("closeButton", [this] { dismissAction(); });
    // Must follow setting the slider, or the label would show the value it had before.
    updateVolumeInfoLabel();
}

void VolumeViewController::updateVolumeInfoLabel() {
    view().setText("volumeInfoLabel",
                   platform::format("%ld", static_cast<long>(view().intValue("volumeSlider"))));
}

void VolumeViewController::videoMutedAction() {
    PreferencesModel::sharedInstance().setIsVideoMute(view().state("videoMutedButton") ==
                                                      platform::kControlStateOn);
}

void VolumeViewController::volumeSliderAction() {
    PreferencesModel::sharedInstance().setVolumeLevel(view().intValue("volumeSlider"));
    updateVolumeInfoLabel();
}

void VolumeViewController::dismissAction() {
    // The weak pointer yields null once the popover is gone, and there is then nothing to close.
    if (auto popover = popover_.lock())
        popover->close();
}

}  // namespace parvonel
