#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace parvonel {

// The fixed values chosen by whoever ships the program: storage regions, the
// catalog list password, the store entry and contact addresses. They come from
// "config/settings.json" among the resources, and a user file
// "settings.json" in the configuration folder may override any of them.
// The storage access key pair is not here: it is a secret of its own.
struct StorageRegion {
    std::string bucket;
    std::string endpoint;          // the object-storage service endpoint
    std::string httpsBase;         // the bucket's public HTTPS address, ending in "/"
    std::string accelerationBase;  // the bucket's transfer-acceleration address, ending in "/"
};

class ImplementerSettings {
  public:
    ImplementerSettings();  // from the current platform's resources and config folder
    struct Blank {};
    explicit ImplementerSettings(Blank) {}

    // Reads the resources file, then overlays the user file when present.
    static ImplementerSettings load(const std::filesystem::path& resourcesFile,
                                    const std::optional<std::filesystem::path>& userFile);

    static ImplementerSettings& sharedInstance();

    StorageRegion hongkong;
    StorageRegion mainland;
    std::string listPassword;  // never logged
    std::string storeIdentifier;
    std::string storeScheme = "https";
    std::string storeProductPageHost;
    std::string storeReviewHost;
    std::string contactEmail;
    std::string uploadEmail;

    // Whether an address's text names https, or plain http to a loopback
    // host. The HTTP transport judges every request again by the address it
    // connects to; this is only a first look at the text.
    static bool isAllowedAddress(const std::string& url);
};

}  // namespace parvonel
