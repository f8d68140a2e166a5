/*
 * Runs two small windows: one saves the bundled screen-saver module to a path picked in a save
 * panel, the other puts a contact address on the clipboard. The install button opens the panel,
 * whose callback hands the path to save(); that finds the module with saverModulePath() and leaves
 * the file work to copyItemReplacing(). Failures travel back as text, which save() logs and shows
 * in a warning, while success stays silent. The panel callback holds alive_ weakly to learn
 * whether the controller still exists.
 */
#include "core/windows/ScreenSaveWindowController.h"

#include <system_error>

#include "core/common/ImplementerSettings.h"
#include "platform/Platform.h"

namespace parvonel {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSaverName = "Parvonel.saver";

// The screen-saver module the program carries: among its resources when
// installed; a build tree runs with the source tree's resources and builds
// the module in its own folder.
fs::path saverModulePath() {
    const fs::path& resources = platform::current().mainBundle().resourcesPath();
#if defined(PARVONEL_BUILD_TREE_RESOURCES) && defined(PARVONEL_BUILD_SAVER_BUNDLE)
    if (resources == fs::path(PARVONEL_BUILD_TREE_RESOURCES))
        return PARVONEL_BUILD_SAVER_BUNDLE;
#endif
    return resources / kSaverName;
}

// A name beside `path` that is not taken.
fs::path siblingName(const fs::path& path, const char* purpose) {
    // Counts up until a name is free: for "A.saver" and "part" it tries "A.saver.part-0", then
    // "A.saver.part-1". Staying in the same folder lets the later renames work without crossing to
    // another volume.
    for (int i = 0;; ++i) {
        fs::path candidate = path;
        candidate += "." + std::string(purpose) + "-" + std::to_string(i);
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link also counts as taken.
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
}
}  // namespace

void ScreenSaveWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    configrueView();
    view().setAction("installButton", [this] { installButtonAction(); });
}

void ScreenSaveWindowController::configrueView() {
    auto& v = view();
    v.setImageFrame("previreImageView", 20, 2, platform::Color{1, 1, 1, 1});
    // The picture's name is itself a localized string, so a translation can select another image.
    // If no such resource is found, the view gets an empty path.
    auto path = platform::current().mainBundle().pathForResource(
        platform::localized("screensaver_preview_english"), "png");
    v.setImage("previreImageView", path ? path->string() : std::string());
}

void ScreenSaveWindowController::installButtonAction() {
    platform::SavePanelOptions options;
    options.title = platform::localized("Save as...");
    options.nameFieldStringValue = kSaverName;
    options.allowedFileTypes = {"saver"};
    options.extensionHidden = false;
    options.allowsOtherFileTypes = true;
    options.canCreateDirectories = true;
    // The panel may outlive this window's controller.
    std::weak_ptr<int> alive = alive_;
    platform::current().views().savePanel().begin(options,
                                                  [this, alive](std::optional<std::string> path) {
                                                      // An empty path means nothing was chosen. The alive
                                                      // check must come before save(), which is called
                                                      // through the captured `this`.
                                                      if (path && !alive.expired())
                                                          save(*path);
                                                  });
}

void ScreenSaveWindowController::save(const std::string& destination) {
    std::string failure = copyItemReplacing(saverModulePath(), destination);
    if (failure.empty())
        return;
    platform::log("Saving the screen saver failed: " + failure);
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Warning;
    alert.messageText = platform::localized("The screen saver could not be saved.");
    alert.informativeText = failure;
    alert.buttons = {platform::localized("OK")};
    platform::current().views().alerts().beginSheet(alert, isWindowLoaded() ? window() : nullptr,
                                                    [](int) {});
}

std::string ScreenSaveWindowController::copyItemReplacing(const fs::path& source,
                                                          const fs::path& destination) {
    std::error_code ec;
    // A source that cannot be examined also ends here, because exists() returns false on an error.
    if (!fs::exists(source, ec))
        return "missing " + source.filename().string();
    const fs::path temporary = siblingName(destination, "part");
    fs::copy(source, temporary, fs::copy_options::recursive, ec);
    if (ec) {
        // Cleanup reports into its own error code, since reusing ec would overwrite the reason
        // returned below.
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return ec.message();
    }
    // A folder cannot be renamed over another one: the old item steps aside
    // first and comes back if the new one cannot take its place.
    fs::path aside;
    // `aside` stays empty when nothing is at the destination; the steps below use that to tell
    // whether there is an old item to restore or delete.
    if (fs::exists(fs::symlink_status(destination, ec))) {
        aside = siblingName(destination, "old");
        fs::rename(destination, aside, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
            return ec.message();
        }
    }
    // Replacing "A.saver" has by now moved it to "A.saver.old-0"; this turns "A.saver.part-0" into
    // "A.saver".
    fs::rename(temporary, destination, ec);
    std::error_code ignored;
    if (ec) {
        if (!aside.empty())
            fs::rename(aside, destination, ignored);
        fs::remove_all(temporary, ignored);
        return ec.message();
    }
    // The new item is already in place, so failing to delete the old one does not change the
    // result.
    if (!aside.empty())
        fs::remove_all(aside, ignored);
    return {};
}

DeveloperWindowController::~DeveloperWindowController() {
    platform::log("DeveloperWindowController dealloced.");
}

void DeveloperWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    window()->center();
    view().setAction("copyEmailButton", [this] { copyEmail(); });
}

void DeveloperWindowController::copyEmail() {
    auto& pasteboard = platform::current().views().pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(ImplementerSettings::sharedInstance().contactEmail);
}

}  // namespace parvonel
