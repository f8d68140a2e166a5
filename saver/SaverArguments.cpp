/*
 * Turns the command line and the host's window variable into one choice of where to draw. The loop
 * notes the target options, and only after it is the variable consulted. The first option that
 * can't be read ends the parse with the error text set.
 */
#include "saver/SaverArguments.h"

#include <cerrno>
#include <cstdlib>

namespace kovra {

std::optional<std::uint32_t> parseWindowId(const std::string& text) {
    if (text.empty() || text.front() == '-' || text.front() == '+' || text.front() == ' ')
        return std::nullopt;
    // strtoull reports overflow through errno and does not reset it on success, so an older value
    // must be cleared first.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes a 0x prefix as hex and a leading 0 as octal: "0x1A" gives 26 and "010" gives 8.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0 || value > 0xFFFFFFFFULL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

SaverArguments parseSaverArguments(const std::vector<std::string>& args,
                                   const std::optional<std::string>& xscreensaverWindow) {
    SaverArguments result;
    bool targetGiven = false;
    bool wantRoot = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // "--root" becomes "-root"; a bare "--" is too short to be changed and ends as an unknown
        // option.
        if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-')
            arg.erase(0, 1);  // one dash or two
        if (arg == "-window-id") {
            const auto id = i + 1 < args.size() ? parseWindowId(args[i + 1]) : std::nullopt;
            if (!id) {
                result.error = "-window-id needs a window id";
                return result;
            }
            ++i;
            result.target = SaverArguments::Target::GivenWindow;
            result.windowId = *id;
            targetGiven = true;
        } else if (arg == "-root") {
            wantRoot = true;
            targetGiven = true;
        } else if (arg == "-window") {
            result.target = SaverArguments::Target::OwnWindow;
            targetGiven = true;
        } else if (arg == "-configure") {
            result.configure = true;
        } else if (arg == "-help" || arg == "-h") {
            result.help = true;
        } else {
            result.error = "unknown option " + args[i];
            return result;
        }
    }
    // The host names its window in the environment; `-root` and no choice at
    // all both mean that window when there is one.
    if (wantRoot || !targetGiven) {
        // As this runs after the loop, `-root` wins over `-window` and `-window-id` wherever it
        // stood; between those two the later one holds.
        const auto id = xscreensaverWindow ? parseWindowId(*xscreensaverWindow) : std::nullopt;
        if (id) {
            result.target = SaverArguments::Target::GivenWindow;
            result.windowId = *id;
        } else {
            result.target =
                wantRoot ? SaverArguments::Target::RootWindow : SaverArguments::Target::OwnWindow;
        }
    }
    return result;
}

}  // namespace kovra
