#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/QorinBaseWindowController.h"

namespace parvonel {

// A gallery window of the library, as its owner in core holds it: closing the
// window first closes the gallery's preview window.
class GalleryWindowController : public QorinBaseWindowController {
  public:
    using QorinBaseWindowController::QorinBaseWindowController;
    virtual void clickClosed() = 0;
};

// What core asks of the wallpaper library, which is built above it: the
// library implements this and the program installs it at start-up (the unit
// tests in their main), before any platform runs. Every call is made on the
// main thread and answers for the current platform's shared instances.
class LibraryServices {
  public:
    virtual ~LibraryServices() = default;

    // --- Local videos ---
    // The folder of the program's videos, standardised.
    virtual std::string videosFolder() const = 0;
    // 0 not downloaded, 1 in the download queue, 2 downloaded.
    virtual int fetchVideoState(const std::string& videoKey) const = 0;

    // --- Start-up ---
    // Folders, caches and the local catalog lists, then a refresh from the web.
    virtual void commInit() = 0;
    // Fetches the remote settings.
    virtual void updateWebSetting() = 0;

    // --- Remote settings ---
    // The remote current version ("1.0" until a fetch succeeded).
    virtual std::string kovra_current_version() const = 0;

    // --- Galleries ---
    // The gallery window on a tab: 0 Downloaded, 1 Playlist, 2 Workshop.
    virtual std::shared_ptr<GalleryWindowController> makePopularWindowController(
        std::int64_t type) = 0;
    // The exclusive gallery window.
    virtual std::shared_ptr<GalleryWindowController> makeExclusiveWindowController() = 0;
};

// The installed services. Until some are installed (core without its
// library, as in a benchmark of the settings), the answers of an empty
// library: the videos folder "Videos" of the Documents root, no video known,
// nothing started, version "1.0", no gallery.
LibraryServices& libraryServices();

// Installs services for as long as it lives, then puts back the ones before.
class LibraryServicesInstallation {
  public:
    explicit LibraryServicesInstallation(LibraryServices& services);
    ~LibraryServicesInstallation();
    LibraryServicesInstallation(const LibraryServicesInstallation&) = delete;
    LibraryServicesInstallation& operator=(const LibraryServicesInstallation&) = delete;

  private:
    LibraryServices* previous_;
};

}  // namespace parvonel
