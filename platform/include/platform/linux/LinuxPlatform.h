#pragma once

#include <memory>

#include "platform/Platform.h"

#include "platform/linux/AppServices.h"
#include "platform/linux/InputServices.h"

namespace platform::real {

// The real platform: Qt's event loop as the main run loop, the system clock,
// user defaults under $XDG_CONFIG_HOME/Parvonel, the desktop's services.
// Make it after the QApplication and before the program's objects.
class LinuxPlatform : public Platform {
  public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    DesktopWorkspace& desktopWorkspace() { return static_cast<DesktopWorkspace&>(workspace()); }

  private:
    std::unique_ptr<SystemEventSource> systemEvents_;
    std::unique_ptr<ScreensSleepSource> screensSleep_;
};

}  // namespace platform::real
