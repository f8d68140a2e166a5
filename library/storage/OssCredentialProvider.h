#pragma once

#include <functional>
#include <optional>
#include <string>

#include "library/storage/OssError.h"

namespace parvonel {

// What a signer gives for one string to sign: the Authorization value, or an error.
struct OssSignResult {
    std::optional<std::string> authorization;
    OssError error;
};

// Hands each request's string to sign to the signer it was made with; the
// clients never see a secret. Called on the clients' threads.
class OssCredentialProvider {
  public:
    using Signer = std::function<OssSignResult(const std::string& stringToSign)>;
    explicit OssCredentialProvider(Signer signer) : signer_(std::move(signer)) {}

    OssSignResult sign(const std::string& stringToSign) const {
        if (!signer_)
            return {std::nullopt, OssError{"error", -1001, "No request signer.", {}}};
        return signer_(stringToSign);
    }

  private:
    Signer signer_;
};

}  // namespace parvonel
