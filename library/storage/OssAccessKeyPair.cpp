#include "library/storage/OssAccessKeyPair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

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

OssAccessKeyPairLoad problem(std::string text) {
    return {std::nullopt, std::move(text)};
}

OssAccessKeyPairLoad checked(OssAccessKeyPair pair, const std::string& source) {
    if (!isWellFormed(pair.accessKeyId) || !isWellFormed(pair.accessKeySecret))
        return problem("The storage key pair in " + source +
                       " is malformed: the id and the secret must be letters and digits.");
    return {std::move(pair), {}};
}
}  // namespace

OssAccessKeyPairLoad loadOssAccessKeyPairFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return problem("No storage key pair is configured (" + name + " does not exist).");
        return problem("Cannot read the storage key pair file " + name + ": " +
                       std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(fd);
        return problem("Refusing the storage key pair file " + name +
                       ": it must be a regular file of yours that only you may read "
                       "(chmod 600).");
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
        ok = text.size() <= 65536;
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
    const char* id = std::getenv(kOssAccessKeyIdVariable);
    const char* secret = std::getenv(kOssAccessKeySecretVariable);
    if (id && *id && secret && *secret)
        return checked({id, secret}, "the environment");
    return std::nullopt;
}

OssAccessKeyPairLoad loadOssAccessKeyPair(const std::filesystem::path& configRoot) {
    if (auto fromEnvironment = loadOssAccessKeyPairFromEnvironment())
        return *fromEnvironment;
    return loadOssAccessKeyPairFile(configRoot / kOssCredentialsFileName);
}

}  // namespace parvonel
