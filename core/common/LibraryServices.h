#pragma once

#include <string>

namespace parvonel {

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
};

// The installed services. Until some are installed (core without its
// library, as in a benchmark of the settings), the answers of an empty
// library: the videos folder "Videos" of the Documents root, no video known,
// nothing started, version "1.0".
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
