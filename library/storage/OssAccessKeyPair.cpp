#include "library/storage/OssAccessKeyPair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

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
    if (before.st_size > kLongestCredentialsFile)
        return problem("Refusing the storage key pair file " + name + ": it is too large.");
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return problem("Cannot read the storage key pair file " + name + ": " +
                       std::strerror(errno));
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    // The file opened must be the one judged.
    if (ok && (st.st_dev != before.st_dev || st.st_ino != before.st_ino || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return refused();
    }
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        ok = text.size() <= static_cast<std::size_t>(kLongestCredentialsFile);
    }
    ::close(fd);
    if (!ok)
        return problem("Cannot read the storage key pair file " + name + ".");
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
