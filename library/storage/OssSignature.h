#pragma once

#include <ctime>
#include <map>
#include <string>
#include <string_view>

namespace parvonel {

// The parts of a request that the object-storage service's header signature
// (version 1) covers.
struct OssSigningInput {
    std::string verb;
    std::string contentMd5;
    std::string contentType;
    std::string date;                            // the Date header
    std::map<std::string, std::string> headers;  // any headers; only x-oss-* are signed
    std::string bucket;
    std::string key;                                  // raw UTF-8 object key
    std::map<std::string, std::string> subresources;  // an empty value is written without "="
};

// "/bucket/key" with the raw key, then the sub-resources sorted by name.
std::string ossCanonicalizedResource(const std::string& bucket, const std::string& key,
                                     const std::map<std::string, std::string>& subresources);

// The x-oss-* headers, lower-cased, values trimmed, sorted, one "name:value\n" each.
std::string ossCanonicalizedHeaders(const std::map<std::string, std::string>& headers);

// verb, Content-MD5, Content-Type, date (x-oss-date when given), the canonical
// x-oss-* headers and the canonical resource, separated by newlines.
std::string ossStringToSign(const OssSigningInput& input);

// Base64 of HMAC-SHA1 over data keyed with secret; empty when it cannot be computed.
std::string ossHmacSha1Base64(std::string_view secret, std::string_view data);

// The Authorization header value "OSS <id>:<signature>".
std::string ossAuthorization(const std::string& accessKeyId, const std::string& signature);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - _ . ! ~ * ' ( ));
// with keepSlash the "/" separators of an object key stay as they are.
std::string ossPercentEncode(std::string_view text, bool keepSlash);

// The request path of an object: "/" and the encoded key.
std::string ossRequestPath(const std::string& key);

// An HTTP date ("Thu, 17 Dec 2026 08:00:00 GMT"), independent of the locale.
std::string ossHttpDate(std::time_t seconds);
// Parses an HTTP date as written above; -1 when it is not one.
std::time_t ossParseHttpDate(const std::string& text);

// The query parameters that belong to the signed resource.
bool ossIsSignedSubresource(const std::string& name);

}  // namespace parvonel
