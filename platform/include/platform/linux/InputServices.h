#pragma once

#include <memory>

#include "platform/EventMonitors.h"
#include "platform/NotificationCenter.h"

namespace platform::real {

// Local event monitors from XInput 2 raw events on the root window of a
// private X connection. Needs the QGuiApplication (its event loop).
std::unique_ptr<EventMonitors> makeXInputEventMonitors();

// Posts kWorkspaceScreensDidSleepNotification / ...DidWake... on the workspace
// centre as the displays go to sleep and wake: the X screen saver, DPMS and
// the system's sleep. Needs the QGuiApplication.
class ScreensSleepSource {
  public:
    virtual ~ScreensSleepSource() = default;
};
std::unique_ptr<ScreensSleepSource> makeX11ScreensSleepSource(NotificationCenter& workspace);

}  // namespace platform::real
