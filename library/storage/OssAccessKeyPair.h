#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Error.h"

namespace parvonel {

// The storage access key pair. A secret: it is read from a file only its owner
// may read, or from the environment, and is never logged, shown or written.
struct OssAccessKeyPair {
    std::string accessKeyId;
    std::string accessKeySecret;
};

// The pair, or why none was loaded (the message names no secret).
using OssAccessKeyPairLoad = platform::Result<OssAccessKeyPair>;

// The file in the configuration folder that holds the key pair as a JSON
// object {"access_key_id": ..., "access_key_secret": ...}.
inline constexpr const char* kOssCredentialsFileName = "storage-credentials.json";
inline constexpr const char* kOssAccessKeyIdVariable = "PARVONEL_OSS_ACCESS_KEY_ID";
inline constexpr const char* kOssAccessKeySecretVariable = "PARVONEL_OSS_ACCESS_KEY_SECRET";

// Reads a key-pair file; refuses one that is not a regular file owned by the
// user (a link, a FIFO, a device), that its group or others may read or
// write, or that is larger than a key pair could be.
inline constexpr long kLongestCredentialsFile = 64 * 1024;
OssAccessKeyPairLoad loadOssAccessKeyPairFile(const std::filesystem::path& file);

// The environment's pair, when both variables are set. Both variables are
// removed from the environment when read; the pair is kept for later calls.
std::optional<OssAccessKeyPairLoad> loadOssAccessKeyPairFromEnvironment();

// The environment's pair when both variables are set, otherwise the file in
// the configuration folder.
OssAccessKeyPairLoad loadOssAccessKeyPair(const std::filesystem::path& configRoot);

}  // namespace parvonel
