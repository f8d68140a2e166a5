#pragma once

#include <map>
#include <string>

#include "platform/Error.h"

namespace parvonel {

// An error of the object-storage client or of the service.
struct OssError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    // For a service error: its "Code" and "Message" (never the string to
    // sign, the signature or the key id the service may echo).
    std::map<std::string, std::string> userInfo;
    // The kind of failure behind it, as the transport and files report them.
    platform::Error::Kind kind = platform::Error::Kind::Status;
};

inline constexpr const char* kOssClientErrorDomain = "OSSClientErrorDomain";
inline constexpr const char* kOssServerErrorDomain = "OSSServerErrorDomain";

// Codes of kOssClientErrorDomain.
enum OssClientErrorCode : long {
    kOssErrorNetwork = 1,
    kOssErrorCancelled = 2,
    kOssErrorFile = 3,
    kOssErrorSign = 4,
    kOssErrorInvalidArgument = 5,
    kOssErrorBadBody = 6,
};

}  // namespace parvonel
