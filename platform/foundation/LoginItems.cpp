/*
 * Starts programs at login through XDG autostart entries: writing a .desktop file into the
 * autostart folder turns an item on, removing it turns the item off. The main program and one
 * helper share writeEntry() and removeEntry(), which return nullopt on success and an error text
 * on failure. The command goes through desktopEntryExec() for quoting, which in turn passes the
 * finished line to desktopEntryEscape().
 */
#include "platform/LoginItems.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/Files.h"

namespace platform {

namespace {
bool hasControlCharacter(const std::string& text) {
    // The bytes are read as unsigned: where char is signed, the bytes of non-ASCII UTF-8 letters
    // would be negative and pass for control characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

bool needsQuoting(const std::string& argument) {
    // Without quotes an empty argument would leave no trace in the command line.
    if (argument.empty())
        return true;
    return argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}
}  // namespace

std::string desktopEntryEscape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    // A leading space would be taken as part of the separator.
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

std::string desktopEntryExec(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty())
            line += ' ';
        std::string quoted;
        bool quote = needsQuoting(argument);
        if (quote)
            quoted += '"';
        for (char c : argument) {
            // These four keep a special meaning inside double quotes. For example, a$b becomes
            // "a\$b" here, and desktopEntryEscape() then doubles the backslash, so the file holds
            // "a\\$b".
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
                quoted += '\\';
            // A literal percent sign is doubled: single ones are field codes.
            if (c == '%')
                quoted += '%';
            quoted += c;
        }
        if (quote)
            quoted += '"';
        line += quoted;
    }
    // The Exec value is a string too: its escapes apply on top of the quoting.
    return desktopEntryEscape(line);
}

std::filesystem::path defaultAutostartFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as is an empty one. The fallback is .config/autostart under
    // HOME, or under the root folder if HOME is unset or empty.
    if (config && *config == '/')
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config" / "autostart";
}

XdgAutostartLoginItems::XdgAutostartLoginItems(
    std::filesystem::path autostartFolder, std::string programIdentifier, std::string programName,
    std::filesystem::path program, std::string helperIdentifier, std::filesystem::path helper)
    : folder_(std::move(autostartFolder)),
      programIdentifier_(std::move(programIdentifier)),
      programName_(std::move(programName)),
      program_(std::move(program)),
      helperIdentifier_(std::move(helperIdentifier)),
      helper_(std::move(helper)) {}

std::filesystem::path XdgAutostartLoginItems::entryPath(const std::string& identifier) const {
    return folder_ / (identifier + ".desktop");
}

std::optional<std::string> XdgAutostartLoginItems::registerMainApp() {
    return writeEntry(programIdentifier_, program_);
}

std::optional<std::string> XdgAutostartLoginItems::unregisterMainApp() {
    return removeEntry(programIdentifier_);
}

bool XdgAutostartLoginItems::setHelperEnabled(const std::string& identifier, bool enabled) {
    // Only the helper named at construction can be switched; any other identifier is refused
    // before a file is touched.
    if (identifier != helperIdentifier_ || !isSafeFileName(identifier))
        return false;
    // removeEntry() returns a text on failure, so its negation means success. This comes before
    // the check for the helper's file, so an entry can still be removed once the helper is gone.
    if (!enabled)
        return !removeEntry(identifier);
    if (helperPath(identifier).empty())
        return false;
    return !writeEntry(identifier, helper_);
}

std::string XdgAutostartLoginItems::helperPath(const std::string& identifier) {
    // With an error code the check does not throw; a path that cannot be examined counts as having
    // no helper.
    std::error_code ec;
    if (identifier != helperIdentifier_ || helper_.empty() ||
        !std::filesystem::is_regular_file(helper_, ec))
        return {};
    return helper_.string();
}

std::optional<std::string> XdgAutostartLoginItems::writeEntry(
    const std::string& identifier, const std::filesystem::path& executable) {
    if (!isSafeFileName(identifier))
        return "The login item's identifier is not a file name";
    // The session that later reads the entry has its own working directory, so a relative path
    // would not lead back to this program.
    if (executable.empty() || !executable.is_absolute())
        return "The program's own path is not known";
    if (hasControlCharacter(executable.string()))
        return "The program's path cannot be written in a desktop entry: " + executable.string();
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        desktopEntryEscape(programName_) +
        "\n"
        "Exec=" +
        desktopEntryExec({executable.string()}) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    std::error_code ec;
    // A folder that already exists is no error here, so registering again simply goes on to write
    // the entry anew.
    std::filesystem::create_directories(folder_, ec);
    if (ec)
        return "Cannot make " + folder_.string() + ": " + ec.message();
    if (!writeFileAtomically(entryPath(identifier), entry))
        return "Cannot write " + entryPath(identifier).string() + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> XdgAutostartLoginItems::removeEntry(const std::string& identifier) {
    if (!isSafeFileName(identifier))
        return "The login item's identifier is not a file name";
    std::error_code ec;
    // Removing a file that is not there succeeds, so turning off an item that is already off
    // reports no error.
    std::filesystem::remove(entryPath(identifier), ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return "Cannot remove " + entryPath(identifier).string() + ": " + ec.message();
    return std::nullopt;
}

}  // namespace platform
