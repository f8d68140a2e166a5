#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starting programs at login. From version 13 the program registers itself;
// below it, a helper program known by its identifier is enabled and the
// helper starts the program. Main thread only; every call is synchronous.
class LoginItems {
  public:
    virtual ~LoginItems() = default;

    // The program itself as a login item. Nothing on success, else the reason.
    virtual std::optional<std::string> registerMainApp() = 0;
    virtual std::optional<std::string> unregisterMainApp() = 0;

    // Enables or disables the helper with this identifier; false when that
    // could not be done (the helper is missing, the entry cannot be written).
    virtual bool setHelperEnabled(const std::string& identifier, bool enabled) = 0;
    // The absolute path of the helper with this identifier ("" when none).
    virtual std::string helperPath(const std::string& identifier) = 0;
};

// The desktop's way: an XDG autostart entry, <autostart>/<identifier>.desktop,
// written whole through a temporary file and removed to unregister. The
// program's entry starts `program`; a helper's entry starts `helper`.
class XdgAutostartLoginItems : public LoginItems {
  public:
    XdgAutostartLoginItems(std::filesystem::path autostartFolder, std::string programIdentifier,
                           std::string programName, std::filesystem::path program,
                           std::string helperIdentifier, std::filesystem::path helper);

    std::optional<std::string> registerMainApp() override;
    std::optional<std::string> unregisterMainApp() override;
    bool setHelperEnabled(const std::string& identifier, bool enabled) override;
    std::string helperPath(const std::string& identifier) override;

    std::filesystem::path entryPath(const std::string& identifier) const;

  private:
    std::optional<std::string> writeEntry(const std::string& identifier,
                                          const std::filesystem::path& executable);
    std::optional<std::string> removeEntry(const std::string& identifier);

    std::filesystem::path folder_;
    std::string programIdentifier_;
    std::string programName_;
    std::filesystem::path program_;
    std::string helperIdentifier_;
    std::filesystem::path helper_;
};

// $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart).
std::filesystem::path defaultAutostartFolder();

// Desktop-entry texts: a value of type string with \s \n \t \r \\ escapes,
// and an Exec line whose arguments are quoted by the Exec key's rules.
std::string desktopEntryEscape(const std::string& value);
std::string desktopEntryExec(const std::vector<std::string>& arguments);

}  // namespace platform
