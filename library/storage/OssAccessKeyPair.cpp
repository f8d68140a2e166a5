#include "library/storage/OssAccessKeyPair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
// Key ids and secrets are made of letters and digits (temporary ids add "." "_"
// "-"); anything else could break the Authorization header.
bool isWellFormed(const std::string& value) {
    if (value.empty() || value.size() > 256)
        return false;
    for (unsigned char c : value) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

OssAccessKeyPairLoad problem(std::string text,
                             platform::Error::Kind kind = platform::Error::Kind::BadData) {
    return platform::Error::make(kind, std::move(text));
}

OssAccessKeyPairLoad checked(OssAccessKeyPair pair, const std::string& source) {
    if (!isWellFormed(pair.accessKeyId) || !isWellFormed(pair.accessKeySecret))
        return problem("The storage key pair in " + source +
                       " is malformed: the id and the secret must be letters and digits.");
    return pair;
}
}  // namespace

OssAccessKeyPairLoad loadOssAccessKeyPairFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    // Judged before opening: a FIFO or a device would block the read, a link
    // could point anywhere.
    struct stat before {};
    if (::lstat(file.c_str(), &before) != 0) {
        if (errno == ENOENT)
            return problem("No storage key pair is configured (" + name + " does not exist).",
                           platform::Error::Kind::File);
        return problem(
            "Cannot read the storage key pair file " + name + ": " + std::strerror(errno),
            platform::Error::Kind::File);
    }
    auto refused = [&name] {
        return problem("Refusing the storage key pair file " + name +
                       ": it must be a regular file of yours that only you may read "
                       "(chmod 600).");
    };
    if (!S_ISREG(before.st_mode) || before.st_uid != ::geteuid() || (before.st_mode & 077) != 0)
        return refused();
    // The read itself judges the opened file again (regular, no link, the same
    // file, within the cap), so a swap after the check above gains nothing.
    auto read = platform::readRegularFile(file, static_cast<std::size_t>(kLongestCredentialsFile));
    if (!read) {
        if (read.error().kind == platform::Error::Kind::TooLarge)
            return problem("Refusing the storage key pair file " + name + ": it is too large.");
        if (read.error().code == 0)
            return refused();
        return problem("Cannot read the storage key pair file " + name + ": " +
                       read.error().message);
    }
    const std::string& text = *read;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("access_key_id") ||
        !json.contains("access_key_secret") || !json["access_key_id"].is_string() ||
        !json["access_key_secret"].is_string()) {
        return problem("The storage key pair file " + name +
                       " must be a JSON object with \"access_key_id\" and "
                       "\"access_key_secret\" strings.");
    }
    return checked(
        {json["access_key_id"].get<std::string>(), json["access_key_secret"].get<std::string>()},
        name);
}

std::optional<OssAccessKeyPairLoad> loadOssAccessKeyPairFromEnvironment() {
    // The variables leave the environment at the first read, so that no child
    // (xdg-open and the browser it starts) inherits them; the pair they gave
    // stays with the platform for later reads.
    struct Taken {
        std::mutex mutex;
        std::optional<OssAccessKeyPairLoad> pair;
    };
    Taken local;
    Taken& held = platform::hasCurrent() ? platform::shared<Taken>() : local;
    std::lock_guard lock(held.mutex);
    std::optional<OssAccessKeyPairLoad>& taken = held.pair;
    const char* id = std::getenv(kOssAccessKeyIdVariable);
    const char* secret = std::getenv(kOssAccessKeySecretVariable);
    if (id || secret) {
        if (id && *id && secret && *secret)
            taken = checked({id, secret}, "the environment");
        ::unsetenv(kOssAccessKeyIdVariable);
        ::unsetenv(kOssAccessKeySecretVariable);
    }
    return taken;
}

OssAccessKeyPairLoad loadOssAccessKeyPair(const std::filesystem::path& configRoot) {
    if (auto fromEnvironment = loadOssAccessKeyPairFromEnvironment())
        return *fromEnvironment;
    return loadOssAccessKeyPairFile(configRoot / kOssCredentialsFileName);
}

}  // namespace parvonel
