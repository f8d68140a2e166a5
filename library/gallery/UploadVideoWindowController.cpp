/*
 * Wires the two buttons of a small note window by name once the base class has loaded it: one
 * replaces the clipboard's contents with the upload address from the settings, the other closes
 * the window.
 */
#include "library/gallery/UploadVideoWindowController.h"

#include "core/common/ImplementerSettings.h"
#include "platform/Platform.h"

namespace parvonel {

UploadVideoWindowController::UploadVideoWindowController()
    : QorinBaseWindowController("UploadVideoWindowController") {}

UploadVideoWindowController::~UploadVideoWindowController() {
    platform::log("UploadWindowController dealloced.");
}

void UploadVideoWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    window()->center();
    view().setAction("copyEmailButton", [this] { copyEmailButtonAction(); });
    view().setAction("closeButton", [this] { closeButtonAction(); });
}

void UploadVideoWindowController::copyEmailButtonAction() {
    auto& pasteboard = platform::current().views().pasteboard();
    // Clearing first leaves the address as the only content.
    pasteboard.clearContents();
    pasteboard.setString(ImplementerSettings::sharedInstance().uploadEmail);
}

void UploadVideoWindowController::closeButtonAction() {
    window()->close();
}

}  // namespace parvonel
