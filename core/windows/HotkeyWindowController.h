#pragma once

#include <cstdint>
#include <string>

#include "core/common/QorinBaseWindowController.h"
#include "core/settings/QorinHotkeyModel.h"

namespace parvonel {

// Binds the six hot-key actions to function keys: one pop-up list each, item
// 0 no key, items 1 to 12 F1 to F12. A choice goes to the settings at once;
// a key serves one action only.
class HotkeyWindowController : public QorinBaseWindowController {
  public:
    HotkeyWindowController() : QorinBaseWindowController("HotkeyWindowController") {}

    void lastButtonAction();
    void nextButtonAction();
    void pauseButtonAction();
    void muteButtonAction();
    void hideDesktopButtonAction();
    void inappScreenSaverButton();
    // Clears the other actions whose list shows the same key as `list`.
    void checkSameIndex(const std::string& list, QorinHotkeyModel& model);

  protected:
    void windowDidLoad() override;

  private:
    void choose(const std::string& list);
};

}  // namespace parvonel
