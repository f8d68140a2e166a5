/*
 * Builds the parts of a signed storage request: the string to sign, its signature, the
 * Authorization value, the encoded path and the date. ossStringToSign joins the canonical headers
 * and resource to the other fields; its text goes through ossHmacSha1Base64, and that signature
 * through ossAuthorization. The string to sign holds the raw key while ossRequestPath encodes it,
 * so both must start from the same key. The functions share only constant tables.
 */
#include "library/storage/OssSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace parvonel {

namespace {
std::string lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 0x7F can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by tm_mon when a date is written and searched when one is parsed, so the order must stay
// January first.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string ossCanonicalizedResource(const std::string& bucket, const std::string& key,
                                     const std::map<std::string, std::string>& subresources) {
    std::string out = "/" + bucket + "/" + key;
    char separator = '?';
    // The map iterates in name order, which gives the sorting. With "acl" empty and "uploadId" as
    // "7" the result ends in "?acl&uploadId=7".
    for (const auto& [name, value] : subresources) {
        out += separator;
        out += name;
        if (!value.empty())
            out += "=" + value;
        separator = '&';
    }
    return out;
}

std::string ossCanonicalizedHeaders(const std::map<std::string, std::string>& headers) {
    // A second map sorts again after lower-casing: "X-Oss-B" comes before "x-oss-a" in the input
    // but must follow it here. Of names that differ only in case, the last one visited wins.
    std::map<std::string, std::string> signedHeaders;
    for (const auto& [name, value] : headers) {
        std::string n = lower(name);
        if (n.rfind("x-oss-", 0) == 0)
            signedHeaders[n] = trim(value);
    }
    std::string out;
    for (const auto& [name, value] : signedHeaders)
        out += name + ":" + value + "\n";
    return out;
}

std::string ossStringToSign(const OssSigningInput& input) {
    std::string date = input.date;
    for (const auto& [name, value] : input.headers) {
        if (lower(name) == "x-oss-date")
            date = trim(value);
    }
    // Empty fields keep their newline, so a plain GET begins "GET\n\n\n" before the date. The
    // canonical headers bring their own newlines, hence none is added between them and the
    // resource.
    return input.verb + "\n" + input.contentMd5 + "\n" + input.contentType + "\n" + date + "\n" +
           ossCanonicalizedHeaders(input.headers) +
           ossCanonicalizedResource(input.bucket, input.key, input.subresources);
}

std::string ossHmacSha1Base64(std::string_view secret, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest,
             &digestLength) == nullptr) {
        return {};
    }
    // Base64 writes 4 characters for each 3 bytes begun, and EVP_EncodeBlock adds a terminator: a
    // 20-byte SHA-1 digest needs 4 * 7 + 1 = 29 bytes, of which n counts 28.
    std::vector<unsigned char> encoded(4 * ((digestLength + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(encoded.data(), digest, static_cast<int>(digestLength));
    OPENSSL_cleanse(digest, sizeof digest);
    return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(n));
}

std::string ossAuthorization(const std::string& accessKeyId, const std::string& signature) {
    return "OSS " + accessKeyId + ":" + signature;
}

std::string ossPercentEncode(std::string_view text, bool keepSlash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("-_.!~*'()", c) != nullptr || (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, in upper case: a space (0x20) becomes "%20". A UTF-8 character of
            // several bytes gives one escape for each byte.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string ossRequestPath(const std::string& key) {
    return "/" + ossPercentEncode(key, true);
}

std::string ossHttpDate(std::time_t seconds) {
    std::tm tm{};
    // gmtime_r fills the caller's own struct, so threads do not share a result. It counts months
    // from 0 and years from 1900.
    gmtime_r(&seconds, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buffer;
}

std::time_t ossParseHttpDate(const std::string& text) {
    // Three letters and a terminator each, matching the "%3s" widths below; widen both together or
    // sscanf writes past the end.
    char day[4] = {}, month[4] = {}, zone[4] = {};
    int mday = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", day, &mday, month, &year, &hour,
                    &minute, &second, zone) != 8 ||
        std::strcmp(zone, "GMT") != 0) {
        return -1;
    }
    const auto it = std::find_if(kMonths.begin(), kMonths.end(),
                                 [&](const char* m) { return std::strcmp(m, month) == 0; });
    if (it == kMonths.end())
        return -1;
    std::tm tm{};
    tm.tm_mday = mday;
    tm.tm_mon = static_cast<int>(it - kMonths.begin());
    tm.tm_year = year - 1900;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the local time zone.
    return timegm(&tm);
}

bool ossIsSignedSubresource(const std::string& name) {
    static const std::set<std::string> kNames = {
        "acl",      "append",    "bucketInfo",   "cname",   "comp",           "cors",
        "delete",   "lifecycle", "location",     "logging", "objectMeta",     "partNumber",
        "position", "qos",       "referer",      "restore", "security-token", "stat",
        "symlink",  "tagging",   "uploadId",     "uploads", "versionId",      "versioning",
        "versions", "website",   "x-oss-process"};
    // The prefix test admits the whole "response-" family, such as "response-content-type",
    // without listing it.
    return name.rfind("response-", 0) == 0 || kNames.count(name) > 0;
}

}  // namespace parvonel
