#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kovra {

// The per-module defaults of a screen-saver module: string values in one file,
// <config folder>/<module name>/Defaults.json. Reads see what another process
// (a configuration sheet, a second screen) has synchronised since; changes
// stay in memory until `synchronize`, which lays them over the file's current
// content and replaces the file atomically. Registered defaults answer for keys
// without a stored value and are never written.
class ScreenSaverDefaults {
  public:
    static std::unique_ptr<ScreenSaverDefaults> defaultsForModuleWithName(
        const std::string& configFolder, const std::string& moduleName);

    std::optional<std::string> stringForKey(const std::string& key);
    void setString(const std::string& value, const std::string& key);
    void registerDefaults(const std::map<std::string, std::string>& defaults);
    // False when the file could not be written; the changes are kept then.
    bool synchronize();

    const std::string& filePath() const { return filePath_; }

  private:
    struct FileIdentity {
        long long device = 0;
        long long inode = 0;
        long long size = 0;
        long long modifiedNs = 0;
        bool exists = false;
        bool operator==(const FileIdentity&) const = default;
    };

    ScreenSaverDefaults(std::string folder, std::string filePath);
    void refresh();
    std::map<std::string, std::string> readFile(FileIdentity& identity) const;
    FileIdentity identityOfFile() const;

    std::string folder_;
    std::string filePath_;
    std::map<std::string, std::string> stored_;
    std::map<std::string, std::string> pending_;
    std::map<std::string, std::string> registered_;
    FileIdentity loaded_;
};

}  // namespace kovra
