/*
 * Keeps one process-wide pointer to the library services in use, which starts at a built-in empty
 * library so that callers get an answer before anything is installed. An installation object swaps
 * the pointer and puts the earlier one back when destroyed.
 */
#include "core/common/LibraryServices.h"

#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
class EmptyLibrary final : public LibraryServices {
  public:
    std::string videosFolder() const override {
        return platform::standardizePath(platform::current().documentsRoot() + "/Videos");
    }
    int fetchVideoState(const std::string&) const override { return 0; }
    void commInit() override {}
    void updateWebSetting() override {}
    std::string kovra_current_version() const override { return "1.0"; }
    // Callers must allow for null: there is no gallery to open here.
    std::shared_ptr<GalleryWindowController> makePopularWindowController(std::int64_t) override {
        return nullptr;
    }
    std::shared_ptr<GalleryWindowController> makeExclusiveWindowController() override {
        return nullptr;
    }
};

EmptyLibrary emptyLibrary;
// Set by main() or a test's main before any platform runs, so no lock.
LibraryServices* installed = &emptyLibrary;
}  // namespace

LibraryServices& libraryServices() {
    return *installed;
}

// Stores just an address: the services must outlive this object, and nested installations must end
// in reverse order.
LibraryServicesInstallation::LibraryServicesInstallation(LibraryServices& services)
    : previous_(installed) {
    installed = &services;
}

LibraryServicesInstallation::~LibraryServicesInstallation() {
    installed = previous_;
}

}  // namespace parvonel
