#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// What the module's program was asked to do, from its command line and the
// XScreenSaver convention: `-window-id ID` (decimal or 0x hex) or the
// XSCREENSAVER_WINDOW variable names the window to draw into, `-root` the
// root window (the host's window when the variable is set), `-window` a
// window of its own; `--configure` shows the configuration sheet.
struct SaverArguments {
    enum class Target { GivenWindow, RootWindow, OwnWindow };
    Target target = Target::OwnWindow;
    std::uint32_t windowId = 0;  // for GivenWindow
    bool configure = false;
    bool help = false;
    std::string error;  // not empty when the line was not understood
};

SaverArguments parseSaverArguments(const std::vector<std::string>& args,
                                   const std::optional<std::string>& xscreensaverWindow);

std::optional<std::uint32_t> parseWindowId(const std::string& text);

inline constexpr const char* kSaverUsage =
    "usage: KovraScreenSaver [-window-id ID | -root | -window] [--configure]\n";

}  // namespace kovra
