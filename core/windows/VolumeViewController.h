#pragma once

#include <memory>

#include "platform/Geometry.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "platform/ViewController.h"

namespace parvonel {

// The volume popover: a mute box, a 0-100 slider and its value. Each change
// goes straight to the settings. Transient: a click elsewhere closes it.
class VolumeViewController : public platform::ViewController {
  public:
    // Builds a fresh popover and shows it under `anchor` (rect: its button).
    static std::shared_ptr<platform::Popover> showAlertPopoverOnView(platform::StatusItem* anchor,
                                                                     platform::Rect rect);

    explicit VolumeViewController(const std::shared_ptr<platform::Popover>& popover);
    ~VolumeViewController() override;

    void updateVolumeInfoLabel();
    void videoMutedAction();
    void volumeSliderAction();
    void dismissAction();

  protected:
    void viewDidLoad() override;

  private:
    std::weak_ptr<platform::Popover> popover_;
};

}  // namespace parvonel
