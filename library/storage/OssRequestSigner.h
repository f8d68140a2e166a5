#pragma once

#include <functional>
#include <optional>
#include <string>

#include "library/storage/OssAccessKeyPair.h"
#include "library/storage/OssCredentialProvider.h"

namespace parvonel {

// Signs strings with the access key pair: "OSS <id>:<Base64 HMAC-SHA1>". Without
// a pair it fails (domain "error", code -1001) after calling onFailure.
class OssRequestSigner {
  public:
    OssRequestSigner(std::optional<OssAccessKeyPair> keyPair, std::function<void()> onFailure)
        : keyPair_(std::move(keyPair)), onFailure_(std::move(onFailure)) {}

    OssSignResult operator()(const std::string& stringToSign) const;

  private:
    std::optional<OssAccessKeyPair> keyPair_;
    std::function<void()> onFailure_;
};

}  // namespace parvonel
