#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platform {

// The program's bundle: its resources folder and its information dictionary.
class Bundle {
  public:
    Bundle(std::filesystem::path resources, std::map<std::string, std::string> info);

    // The installed or build-tree resources of this program.
    static Bundle mainBundle();

    const std::filesystem::path& resourcesPath() const { return resources_; }
    // Path of resource "name.type", or nothing when it does not exist.
    std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                         const std::string& type) const;
    std::optional<std::string> infoValue(const std::string& key) const;

  private:
    std::filesystem::path resources_;
    std::map<std::string, std::string> info_;
};

}  // namespace platform
