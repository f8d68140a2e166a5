#pragma once

#include <memory>

#include "core/common/QorinBaseWindowController.h"
#include "core/windows/HotkeyWindowController.h"
#include "platform/NotificationCenter.h"

namespace parvonel {

// The general settings: open at login, fit, background colour, the pause
// rules with the idle minutes, the desktop picture, the Dock icon, and the
// way to the hot-key window. Reads the settings once at load and writes each
// change at once through the settings' setters; keeps no settings itself.
class PreferencesWindowController : public QorinBaseWindowController {
  public:
    PreferencesWindowController() : QorinBaseWindowController("PreferencesWindowController") {}
    ~PreferencesWindowController() override;

    void autoLoginAction();
    void aspectRatioAction();
    void backColorAction();
    void autoControlAction();
    void pauseWhenOtherAppFullscreenAction();
    void pauseWhenNoChargedButtonAction();
    void changeDesktopWallpaperAction();
    void showAppIconButtonAction();
    void pauseWhenIdleTimeButtonAction();
    void idleTimeChangedAction();
    void controlTextDidChange();
    void idleTimeExplainButtonAction();
    void hotkeyBindingsAction();

    // The pause-rule controls are editable only while the user has not paused.
    void updateAutoSettingButton();
    void updateNumberTextAction();
    void subWindowWillClose(const platform::Notification& notification);

    // Made on first use; dropped when its window closes.
    HotkeyWindowController& kotkeyWindowCongtroller();
    HotkeyWindowController* existingHotkeyWindowController() const { return hotkey_.get(); }

  protected:
    void windowDidLoad() override;

  private:
    bool isChecked(const char* outlet);
    void showInformation(const char* messageKey);

    std::unique_ptr<HotkeyWindowController> hotkey_;
    bool observing_ = false;
};

}  // namespace parvonel
