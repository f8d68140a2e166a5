/*
 * Builds the settings by laying up to two JSON files over the built-in defaults, the resources
 * file first and the user file second, so the later value wins. A missing file, a malformed file
 * or a value of the wrong type leaves what was there before, and loading carries on. A separate
 * check judges an address by its text alone, without using the loaded settings.
 */
#include "core/common/ImplementerSettings.h"

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
void readString(const nlohmann::json& object, const char* key, std::string& out) {
    // Leaves out untouched unless the key holds a string, which lets a user file name just the
    // values it changes. An empty string counts as a value and replaces the earlier one.
    if (object.is_object() && object.contains(key) && object[key].is_string()) {
        out = object[key].get<std::string>();
    }
}

void readRegion(const nlohmann::json& regions, const char* key, StorageRegion& region) {
    if (!regions.is_object() || !regions.contains(key))
        return;
    const auto& r = regions[key];
    readString(r, "bucket", region.bucket);
    readString(r, "endpoint", region.endpoint);
    readString(r, "https_base", region.httpsBase);
    readString(r, "acceleration_base", region.accelerationBase);
    // File paths are appended to the bases: without the final "/" every
    // address would run into the host name.
    for (std::string* base : {&region.httpsBase, &region.accelerationBase}) {
        // An empty base stays empty, and a second overlay finds the slash in place and adds none.
        if (!base->empty() && base->back() != '/')
            base->push_back('/');
    }
}

constexpr std::size_t kLongestSettingsFile = 1 << 20;

void overlay(ImplementerSettings& s, const std::filesystem::path& file) {
    // Only a regular file of a settings file's size: a FIFO or a device in its
    // place must not block the start.
    auto text = platform::readRegularFile(file, kLongestSettingsFile);
    if (!text) {
        if (!platform::isNoSuchFile(text.error()))
            platform::log("Ignoring settings file " + file.string() + ": " + text.error().message);
        return;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // ends in the check below.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        platform::log("Ignoring settings file that is not a JSON object: " + file.string());
        return;
    }
    if (json.contains("regions")) {
        readRegion(json["regions"], "hongkong", s.hongkong);
        readRegion(json["regions"], "mainland", s.mainland);
    }
    readString(json, "list_password", s.listPassword);
    if (json.contains("store")) {
        const auto& store = json["store"];
        readString(store, "identifier", s.storeIdentifier);
        readString(store, "scheme", s.storeScheme);
        readString(store, "product_page_host", s.storeProductPageHost);
        readString(store, "review_host", s.storeReviewHost);
    }
    readString(json, "contact_email", s.contactEmail);
    readString(json, "upload_email", s.uploadEmail);
}
}  // namespace

ImplementerSettings::ImplementerSettings() {
    if (!platform::hasCurrent())
        return;
    auto& p = platform::current();
    *this = load(p.mainBundle().resourcesPath() / "config" / "settings.json",
                 std::filesystem::path(p.configRoot()) / "settings.json");
}

ImplementerSettings ImplementerSettings::load(
    const std::filesystem::path& resourcesFile,
    const std::optional<std::filesystem::path>& userFile) {
    // Starts from Blank because the default constructor calls load() itself: using it here would
    // recurse without end.
    ImplementerSettings s{Blank{}};
    overlay(s, resourcesFile);
    if (userFile)
        overlay(s, *userFile);
    return s;
}

ImplementerSettings& ImplementerSettings::sharedInstance() {
    return platform::shared<ImplementerSettings>();
}

bool ImplementerSettings::isAllowedAddress(const std::string& url) {
    if (url.rfind("https://", 0) == 0)
        return url.size() > 8;
    if (url.rfind("http://", 0) != 0)
        return false;
    std::string rest = url.substr(7);
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    // What stands before the last '@' is user information, not the host, so a "localhost" there
    // does not count.
    if (auto at = host.rfind('@'); at != std::string::npos)
        host = host.substr(at + 1);
    if (!host.empty() && host[0] == '[') {
        return host.rfind("[::1]", 0) == 0;
    }
    host = host.substr(0, host.find(':'));
    if (host == "localhost")
        return true;
    // A dotted IPv4 address in 127.0.0.0/8.
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        std::string part =
            host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The length and digit tests come first, so std::stoi sees one to three digits and can
        // neither throw nor overflow.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255) {
            return false;
        }
        if (parts == 0 && part != "127")
            return false;
        ++parts;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts == 4;
}

}  // namespace parvonel
