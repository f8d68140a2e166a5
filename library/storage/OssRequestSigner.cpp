/*
 * Signs with the held key pair and reduces the ways to fail to one result.
 */
#include "library/storage/OssRequestSigner.h"

#include "library/storage/OssSignature.h"

namespace parvonel {

OssSignResult OssRequestSigner::operator()(const std::string& stringToSign) const {
    if (keyPair_) {
        const std::string signature = ossHmacSha1Base64(keyPair_->accessKeySecret, stringToSign);
        if (!signature.empty())
            return {ossAuthorization(keyPair_->accessKeyId, signature), {}};
    }
    // Reached without a pair, and also when the HMAC came back empty.
    if (onFailure_)
        onFailure_();
    return {std::nullopt, OssError{"error", -1001, "The request could not be signed.", {}}};
}

}  // namespace parvonel
