/*
 * Loads a controller's window on first use and brings it forward on request. Asking for the window
 * through window() or view() can therefore trigger the load and the windowDidLoad() hook.
 */
#include "core/common/QorinBaseWindowController.h"

#include "platform/Format.h"
#include "platform/Platform.h"

namespace parvonel {

QorinBaseWindowController::QorinBaseWindowController(std::string className)
    : className_(std::move(className)) {}

QorinBaseWindowController::~QorinBaseWindowController() {
    platform::log(platform::format("%@ dealloced.", className_.c_str()));
}

platform::LayoutWindow* QorinBaseWindowController::window() {
    if (!window_) {
        window_ = platform::current().views().loadWindow(className_);
        window_->setDidBecomeKey([this] { windowDidBecomeKey(); });
        // Runs once window_ is set, so an override may call window() or view() without loading
        // again.
        windowDidLoad();
    }
    return window_.get();
}

// An override must call this version to keep the centring.
void QorinBaseWindowController::windowDidLoad() {
    window_->center();
}

void QorinBaseWindowController::windowDidBecomeKey() {
    window()->makeFirstResponderTheWindow();
}

void QorinBaseWindowController::showWindowController() {
    platform::current().application().activateIgnoringOtherApps(true);
    window()->setLevel(platform::windowLevelForKey(platform::WindowLevelKey::Normal));
    window()->makeKeyAndOrderFront();
}

}  // namespace parvonel
