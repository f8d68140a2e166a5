/*
 * Shows the stored preferences in a window and writes control changes straight to the shared
 * settings model. Loading fills the checkboxes, the colour well and the idle-time field, binds
 * their actions and then subscribes to two notifications. One refreshes the pause-rule controls,
 * which are disabled while the user's pause is on. The other reports closing windows, so that the
 * hot-key window's controller, created on first use, can be dropped with its window.
 */
#include "core/windows/PreferencesWindowController.h"

#include <cmath>
#include <limits>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace parvonel {

namespace {
int stateOf(bool on) {
    return on ? platform::kControlStateOn : platform::kControlStateOff;
}

// The leading decimal digits as an integer (saturating), 0 without any.
std::int64_t leadingInteger(const std::string& text) {
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Clamping after each digit keeps the value at or below 2147483647, so the next
        // multiplication by ten cannot overflow 64 bits. "12a3" gives 12, and "99999999999" gives
        // 2147483647.
        value = std::min<std::int64_t>(value * 10 + (c - '0'),
                                       std::numeric_limits<std::int32_t>::max());
    }
    return value;
}

// The pause-rule controls that follow the user's pause.
const char* const kAutoSettingControls[] = {
    "autoControlButton", "pauseWhenFullscreen", "pauseWhenNoChargedButton", "pauseWhenIdleButton",
    "idleTimeTextField", "idleHelpButton",      "idleMinuteTextField",
};
}  // namespace

PreferencesWindowController::~PreferencesWindowController() {
    // The observer callbacks capture this object, so they must be removed before it goes. The flag
    // skips a window that was never loaded, and hasCurrent() keeps the destructor from asking for
    // a notification center when there is no current platform.
    if (observing_ && platform::hasCurrent())
        platform::defaultCenter().removeObserver(this);
}

void PreferencesWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    auto& v = view();
    if (QorinCommon::isChineseVersion()) {
        // The Chinese labels are shorter: the button sits closer to its label.
        v.setSpacingAfter("hotkeyLabel", "hotkeyButton", -15);
        v.setPreferredWidth("hotkeyButton", 80);
        v.setSpacingAfter("iconLabel", "iconButton", 10);
    }
    auto& settings = PreferencesModel::sharedInstance();
    // One row for each checkbox: its outlet, its stored value at load time and its handler. Outlet
    // and handler must agree, because the handler reads the same outlet again by name.
    struct Box {
        const char* outlet;
        bool on;
        void (PreferencesWindowController::*action)();
    };
    const Box boxes[] = {
        {"autoLoginButton", settings.openWhenLogin(),
         &PreferencesWindowController::autoLoginAction},
        {"videomodeButton", settings.aspectRatio(),
         &PreferencesWindowController::aspectRatioAction},
        {"autoControlButton", settings.autoModeControl(),
         &PreferencesWindowController::autoControlAction},
        {"pauseWhenFullscreen", settings.pauseVideoWhenFullScreen(),
         &PreferencesWindowController::pauseWhenOtherAppFullscreenAction},
        {"pauseWhenNoChargedButton", settings.pauseVideoWhenNoCharged(),
         &PreferencesWindowController::pauseWhenNoChargedButtonAction},
        {"desktopWallpaperButton", settings.changeDesktopWallpaper(),
         &PreferencesWindowController::changeDesktopWallpaperAction},
        {"iconButton", settings.showAppIcon(),
         &PreferencesWindowController::showAppIconButtonAction},
        {"pauseWhenIdleButton", settings.pauseVideoWhenIdleTime(),
         &PreferencesWindowController::pauseWhenIdleTimeButtonAction},
    };
    for (const Box& box : boxes) {
        v.setState(box.outlet, stateOf(box.on));
        // The member pointer is copied into the callback, since the table ends with this function.
        v.setAction(box.outlet, [this, action = box.action] { (this->*action)(); });
    }
    v.setColor("backgroundColorWell", settings.colorModel().textColor());
    v.setAction("backgroundColorWell", [this] { backColorAction(); });

    v.setRomanInputOnly("idleTimeTextField");
    v.setText("idleTimeTextField", std::to_string(settings.idlePauseTime()));
    // Both edits and the field's own action lead to updateNumberTextAction, so the setting follows
    // the text during typing as well as when the field is committed.
    v.setEditAction("idleTimeTextField", [this] { controlTextDidChange(); });
    v.setAction("idleTimeTextField", [this] { idleTimeChangedAction(); });
    v.setAction("idleHelpButton", [this] { idleTimeExplainButtonAction(); });
    v.setAction("hotkeyButton", [this] { hotkeyBindingsAction(); });

    // Sets the starting state by hand, because the notification subscribed to below reports only
    // later changes.
    updateAutoSettingButton();

    auto& center = platform::defaultCenter();
    // No particular window is named in the subscription, so subWindowWillClose has to compare the
    // sender itself.
    center.addObserver(this, platform::kWindowWillCloseNotification,
                       [this](const platform::Notification& n) { subWindowWillClose(n); });
    center.addObserver(this, kUpdateAutoSettingNotification,
                       [this](const platform::Notification&) { updateAutoSettingButton(); });
    // Set once both observers are registered; the destructor relies on it to know that there is
    // something to remove.
    observing_ = true;
}

bool PreferencesWindowController::isChecked(const char* outlet) {
    return view().state(outlet) == platform::kControlStateOn;
}

void PreferencesWindowController::autoLoginAction() {
    PreferencesModel::sharedInstance().updateLaunchOnLogin(isChecked("autoLoginButton"));
}

void PreferencesWindowController::aspectRatioAction() {
    PreferencesModel::sharedInstance().setAspectRatio(isChecked("videomodeButton"));
}

void PreferencesWindowController::backColorAction() {
    platform::Color c = view().color("backgroundColorWell");
    // Scales a component and cuts off the fraction. A red of 0.5 becomes 127, from 127.5, while
    // alpha is kept on a scale of 100, so 0.5 becomes 50.
    auto whole = [](double v, double scale) {
        return static_cast<std::int64_t>(std::trunc(v * scale));
    };
    PreferencesModel::sharedInstance().setColorModel(PreferencesColor::initWithR(
        whole(c.red, 255), whole(c.green, 255), whole(c.blue, 255), whole(c.alpha, 100)));
}

void PreferencesWindowController::autoControlAction() {
    PreferencesModel::sharedInstance().setAutoModeControl(isChecked("autoControlButton"));
}

void PreferencesWindowController::pauseWhenOtherAppFullscreenAction() {
    PreferencesModel::sharedInstance().setPauseVideoWhenFullScreen(
        isChecked("pauseWhenFullscreen"));
}

void PreferencesWindowController::pauseWhenNoChargedButtonAction() {
    PreferencesModel::sharedInstance().setPauseVideoWhenNoCharged(
        isChecked("pauseWhenNoChargedButton"));
}

void PreferencesWindowController::changeDesktopWallpaperAction() {
    const bool on = isChecked("desktopWallpaperButton");
    // The choice is stored whether or not the notice below appears; turning the option off shows
    // no notice.
    PreferencesModel::sharedInstance().setChangeDesktopWallpaper(on);
    // From version 26 the desktop shows no such notice.
    if (on && !platform::current().systemVersion().atLeast(16, 0))
        showInformation("The desktop wallpaper will be changed with the live wallpaper.");
}

void PreferencesWindowController::showAppIconButtonAction() {
    PreferencesModel::sharedInstance().setShowAppIcon(isChecked("iconButton"));
}

void PreferencesWindowController::pauseWhenIdleTimeButtonAction() {
    PreferencesModel::sharedInstance().setPauseVideoWhenIdleTime(isChecked("pauseWhenIdleButton"));
}

void PreferencesWindowController::idleTimeChangedAction() {
    updateNumberTextAction();
}

void PreferencesWindowController::controlTextDidChange() {
    updateNumberTextAction();
}

void PreferencesWindowController::updateNumberTextAction() {
    // The filtered text goes back into the field and is also what gets parsed, so the field and
    // the setting come from the same string. An empty result stores 0.
    std::string text = QorinCommon::validCharecter(view().text("idleTimeTextField"));
    view().setText("idleTimeTextField", text);
    PreferencesModel::sharedInstance().setIdlePauseTime(leadingInteger(text));
}

void PreferencesWindowController::idleTimeExplainButtonAction() {
    showInformation(
        "The idle time means no event from the keyboard/mouse. The live wallpaper will be "
        "replayed when exiting the idle state.");
}

void PreferencesWindowController::showInformation(const char* messageKey) {
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Informational;
    // The English text doubles as the lookup key, so rewording a message at a call site also means
    // changing its entry in the translations.
    alert.messageText = platform::localized(messageKey);
    alert.buttons = {platform::localized("OK")};
    platform::current().views().alerts().beginSheet(alert, window(), [](int) {});
}

void PreferencesWindowController::hotkeyBindingsAction() {
    kotkeyWindowCongtroller().showWindowController();
}

HotkeyWindowController& PreferencesWindowController::kotkeyWindowCongtroller() {
    // Repeated clicks reach the same controller while its window is open. After a close the
    // pointer is empty again, so the next click builds a new one, which reads the current hot keys
    // as its window loads.
    if (!hotkey_)
        hotkey_ = std::make_unique<HotkeyWindowController>();
    return *hotkey_;
}

void PreferencesWindowController::updateAutoSettingButton() {
    // The group includes the automatic-control checkbox itself, so a user's pause disables the
    // whole set; only the enabled state changes here, not the stored rules.
    const bool enabled = !PreferencesModel::sharedInstance().isVideoPause();
    for (const char* outlet : kAutoSettingControls)
        view().setEnabled(outlet, enabled);
}

void PreferencesWindowController::subWindowWillClose(const platform::Notification& notification) {
    // The tests run from left to right: the pointer may be empty, and a controller whose window
    // has not loaded has nothing to compare. A close of another window fails the last test and
    // leaves the controller in place.
    if (hotkey_ && hotkey_->isWindowLoaded() && notification.object == hotkey_->window())
        hotkey_.reset();
}

}  // namespace parvonel
