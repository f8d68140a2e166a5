// Openers of the top-level windows, the in-app screensaver and the break
// handlers. An area that builds a window replaces its opener here and answers
// true for its entry in isOpenerAvailable(), which enables the menu item. The
// galleries come from the library, which core reaches through its services.
#include "core/app/AppDelegate.h"
#include "core/common/LibraryServices.h"
#include "core/windows/BreakRemindWindowController.h"
#include "core/windows/PreferencesWindowController.h"
#include "core/windows/ScreenSaveWindowController.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
// The slot's controller, made on first use.
template <class C>
C& heldController(WindowControllerSlot& slot) {
    if (!slot.get<C>())
        slot.hold(std::make_shared<C>());
    return *slot.get<C>();
}

// The library's gallery in the slot, made by `make` when the slot is empty;
// null when the library has none.
template <class Make>
GalleryWindowController* heldGallery(WindowControllerSlot& slot, Make make) {
    if (slot.empty()) {
        auto gallery = make(libraryServices());
        if (!gallery)
            return nullptr;
        slot.hold(std::move(gallery));
    }
    return slot.get<GalleryWindowController>();
}

// One gallery for both entries: the type only chooses the tab of a new one.
void showGallery(WindowControllerSlot& slot, std::int64_t type) {
    auto* gallery = heldGallery(
        slot, [type](LibraryServices& l) { return l.makePopularWindowController(type); });
    if (gallery)
        gallery->showWindowController();
}
}  // namespace

bool AppDelegate::isOpenerAvailable(Opener opener) const {
    switch (opener) {
        case Opener::Preferences:
        case Opener::ScreenSaverInstall:
        case Opener::ContactDeveloper:
        case Opener::InAppScreensaver:
        case Opener::BreakReminders:
        case Opener::Workshop:
        case Opener::Playlist:
            return true;
        default:
            return false;
    }
}

void AppDelegate::goPopularWindowController() {
    showGallery(popularWindowController, 2);
}

void AppDelegate::goPlaylistWindowController() {
    showGallery(popularWindowController, 1);
}

void AppDelegate::goExclusiveWindowController() {
    auto* exclusive = heldGallery(exclusiveWindowController, [](LibraryServices& l) {
        return l.makeExclusiveWindowController();
    });
    if (exclusive)
        exclusive->showWindowController();
}

void AppDelegate::goPreferencesWindowController() {
    heldController<PreferencesWindowController>(preferenceWindowController).showWindowController();
}

void AppDelegate::goBreakRemindWindowController() {
    heldController<BreakRemindWindowController>(breakRemindWindowController).showWindowController();
}

void AppDelegate::goScreenSaveWindowController() {
    heldController<ScreenSaveWindowController>(screensaveWindowControllr).showWindowController();
}

void AppDelegate::showDeveloperWindow() {
    // After the menu has closed.
    platform::mainRunLoop().post([this] {
        heldController<DeveloperWindowController>(developerWindowController).showWindowController();
    });
}

}  // namespace parvonel
