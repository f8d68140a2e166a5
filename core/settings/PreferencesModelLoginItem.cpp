/*
 * Carries the open-at-login option over to the system. updateLaunchOnLogin stores the option first
 * and then takes one of two routes by system version: below 13 it switches a helper through
 * addLoginItem or removeLoginItem, from 13 on it registers or unregisters the main app itself. A
 * failure on either route ends in the same warning, and the stored option is not rolled back.
 */
#include "core/settings/PreferencesModel.h"
#include "platform/Alert.h"
#include "platform/Format.h"
#include "platform/Platform.h"
#include "platform/ViewFactory.h"

namespace parvonel {

namespace {
// The registration is only logged where it was first built; a user who ticked
// the option would then believe the program starts at login when it will not.
void warnLoginItemFailed(const std::string& reason) {
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Warning;
    alert.messageText = platform::localized("Open at Login could not be set");
    alert.informativeText = reason;
    platform::current().views().alerts().beginSheet(alert, nullptr, [](int) {});
}
}  // namespace

void PreferencesModel::updateLaunchOnLogin(bool flag) {
    setOpenWhenLogin(flag);
    if (!platform::current().systemVersion().atLeast(13)) {
        if (openWhenLogin())
            addLoginItem();
        else
            removeLoginItem();
        return;
    }
    auto& items = platform::current().loginItems();
    auto error = openWhenLogin() ? items.registerMainApp() : items.unregisterMainApp();
    // Written on success too, where "(null)" stands for no error.
    platform::log(platform::format("Login error: %@", error.value_or("(null)")));
    if (error)
        warnLoginItemFailed(*error);
}

void PreferencesModel::addLoginItem() {
    auto& items = platform::current().loginItems();
    bool enabled = items.setHelperEnabled(kLoginHelperIdentifier, true);
    if (!enabled)
        platform::log("Login Item Set Enabled(..., true) failed");
    // The path is logged whether or not enabling worked, so a failed attempt leaves it in the log
    // as well.
    platform::log(
        platform::format("Login Helper path: %@", items.helperPath(kLoginHelperIdentifier)));
    if (!enabled)
        warnLoginItemFailed(platform::localized("The login helper could not be enabled."));
}

void PreferencesModel::removeLoginItem() {
    if (!platform::current().loginItems().setHelperEnabled(kLoginHelperIdentifier, false)) {
        platform::log("Login Item Set Enabled(..., false) failed");
        warnLoginItemFailed(platform::localized("The login helper could not be disabled."));
    }
}

}  // namespace parvonel
