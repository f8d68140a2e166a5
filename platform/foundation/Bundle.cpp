/*
 * Finds the program's resource folder and answers lookups of resource files and of a small table
 * of info strings. mainBundle() builds a new value on each call, and the lookups then use only
 * what that value holds.
 */
#include "platform/Bundle.h"

#include <unistd.h>

#include <system_error>

namespace platform {

Bundle::Bundle(std::filesystem::path resources, std::map<std::string, std::string> info)
    : resources_(std::move(resources)), info_(std::move(info)) {}

namespace {
std::filesystem::path executableFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}
}  // namespace

Bundle Bundle::mainBundle() {
    // Installed: <prefix>/bin/parvonel with <prefix>/share/parvonel/resources.
    // Build tree: the source tree's resources, whose path the build records.
    std::filesystem::path resources;
    // The variable wins over both other folders. Its folder is not tested here, so a wrong value
    // shows up only when pathForResource() finds nothing.
    if (const char* env = std::getenv("PARVONEL_RESOURCES")) {
        resources = env;
    } else {
        auto installed = executableFolder() / "../share/parvonel/resources";
        std::error_code ec;
        if (std::filesystem::is_directory(installed, ec)) {
            // Canonical form removes the "bin/.." step: /usr/bin/../share/parvonel/resources
            // becomes /usr/share/parvonel/resources.
            resources = std::filesystem::weakly_canonical(installed, ec);
        } else {
            resources = PARVONEL_SOURCE_RESOURCES;
        }
    }
    return Bundle(resources, {{"CFBundleName", "Parvonel"},
                              {"CFBundleShortVersionString", PARVONEL_SHORT_VERSION},
                              {"CFBundleIdentifier", "quillmere.Brisquel"}});
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name,
                                                             const std::string& type) const {
    std::error_code ec;
    // An empty type means that the name already carries its extension.
    auto path = resources_ / (type.empty() ? name : name + "." + type);
    if (std::filesystem::is_regular_file(path, ec))
        return path;
    return std::nullopt;
}

std::optional<std::string> Bundle::infoValue(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end())
        return std::nullopt;
    return it->second;
}

}  // namespace platform
