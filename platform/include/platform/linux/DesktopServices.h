#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/DesktopPicture.h"
#include "platform/HotKeys.h"
#include "platform/InputIdleTime.h"
#include "platform/PowerSource.h"
#include "platform/WindowList.h"

namespace platform::real {

// How the window list learns of changes: from the X server's events, asking
// again only about the windows they name, or by a full query on every call.
enum class WindowListUpdates { KeptByEvents, FullQueryEachCall };

// The on-screen window list of the X desktop (EWMH window manager). Windows of
// this process are reported with ownName as their owner.
std::unique_ptr<WindowList> makeX11WindowList(
    std::string ownName, WindowListUpdates updates = WindowListUpdates::KeptByEvents);

// Input idle time from the X server's screen-saver extension.
std::unique_ptr<InputIdleTime> makeX11InputIdleTime();

// Mains or battery from a power_supply folder (normally /sys/class/power_supply).
std::unique_ptr<PowerSource> makeSysfsPowerSource(std::filesystem::path root);
// The power_supply folder to read: $PARVONEL_POWER_SUPPLY_ROOT, or the system's.
std::filesystem::path defaultPowerSupplyRoot();

// Desktop pictures on the root window, and in the desktop's own setting where
// the desktop draws its own background. Needs the QGuiApplication.
std::unique_ptr<DesktopPicture> makeX11DesktopPicture();

// Function-key hot keys grabbed on the root window of Qt's X connection.
// Needs the QGuiApplication.
std::unique_ptr<HotKeyCenter> makeX11HotKeyCenter();

}  // namespace platform::real
