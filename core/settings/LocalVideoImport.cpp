/*
 * Opens the platform's file panel and passes the chosen paths to PreferencesModel, which does the
 * copying.
 */
#include "core/settings/LocalVideoImport.h"

#include "core/settings/PreferencesModel.h"
#include "platform/Platform.h"

namespace parvonel {

void LocalVideoImport::begin() {
    platform::OpenPanelOptions options;
    options.message = platform::localized("Select a local video.(mpg, mov, mp4)");
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = true;
    options.allowedFileTypes = {"mpg", "mov", "mp4"};
    // The choice arrives through the callback, so nothing is imported yet when begin() returns. An
    // empty list leaves the settings untouched.
    platform::current().openPanel().begin(options, [](const std::vector<std::string>& paths) {
        if (!paths.empty())
            PreferencesModel::sharedInstance().importLocalVideoList(paths);
    });
}

}  // namespace parvonel
