/*
 * Checks the request signing functions against vectors read from a JSON file, then the signer
 * object and the HTTP date helpers. Each vector is turned into a signing input and taken through
 * the same stages as a real request: resource, string to sign, signature, authorization. Every
 * stage is compared by itself, so the first mismatch points to the step that went wrong.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "library/storage/OssRequestSigner.h"
#include "library/storage/OssSignature.h"
#include "platform/Files.h"

namespace parvonel {
namespace {

// Cases computed by the service's own SDK (published vectors).
nlohmann::json vectors() {
    // A missing file gives a null value instead of an exception, so callers must assert
    // is_object() before they index it. Malformed JSON throws from parse.
    auto text =
        platform::readFile(std::string(PARVONEL_TEST_DATA) + "/storage/oss-signature-vectors.json");
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

// Reading through a const json never inserts, so each vector must hold all the fields named here;
// an absent one is not replaced by a default.
OssSigningInput inputOf(const nlohmann::json& in) {
    OssSigningInput input;
    input.verb = in["verb"];
    input.contentMd5 = in["content_md5"];
    input.contentType = in["content_type"];
    input.date = in["date"];
    input.bucket = in["bucket"];
    input.key = in["key"];
    for (const auto& [name, value] : in["headers"].items())
        input.headers[name] = value;
    // Vectors without subresources may hold null or another non-object here, and the map then
    // stays empty.
    if (in["subresources"].is_object()) {
        for (const auto& [name, value] : in["subresources"].items())
            input.subresources[name] = value;
    }
    return input;
}

TEST(OssSignature, MatchesTheServiceVectors) {
    const auto v = vectors();
    ASSERT_TRUE(v.is_object());
    const std::string id = v["access_key_id"];
    const std::string secret = v["access_key_secret"];
    std::vector<nlohmann::json> all;
    for (const auto& c : v["cases"])
        all.push_back(c);
    for (const auto& c : v["extra_cases"])
        all.push_back(c);
    // Guards the loop below: a vector file with empty lists would otherwise pass without testing
    // anything. Adding a vector means raising this number.
    ASSERT_EQ(all.size(), 8u);
    for (const auto& c : all) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const OssSigningInput input = inputOf(c["input"]);
        EXPECT_EQ(ossCanonicalizedResource(input.bucket, input.key, input.subresources),
                  c["canonicalized_resource"].get<std::string>());
        const std::string toSign = ossStringToSign(input);
        EXPECT_EQ(toSign, c["string_to_sign"].get<std::string>());
        // Signs the text computed above and not the vector's own, so an error in an earlier stage
        // also shows up in the signature.
        const std::string signature = ossHmacSha1Base64(secret, toSign);
        EXPECT_EQ(signature, c["signature"].get<std::string>());
        EXPECT_EQ(ossAuthorization(id, signature), c["authorization"].get<std::string>());

        // The request line encodes the key; its query part is the SDK's own order.
        const std::string line = c["request_line"];
        // Cuts out what lies between the first and last space: in "GET /a%20b?acl HTTP/1.1" these
        // are at 3 and 14, which leaves the 10 characters "/a%20b?acl".
        const std::string target =
            line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        // The cut at '?' leaves "/a%20b"; with no query, find gives npos and the whole target is
        // kept.
        EXPECT_EQ(ossRequestPath(input.key), target.substr(0, target.find('?')));
    }
}

TEST(OssSignature, SignerGivesTheAuthorizationOrFails) {
    const auto v = vectors();
    ASSERT_TRUE(v.is_object());
    const auto& c = v["cases"][0];
    // Both signers share this counter, so it must still be 0 after the successful call and exactly
    // 1 after the failed one.
    int failures = 0;
    OssRequestSigner signer(OssAccessKeyPair{v["access_key_id"], v["access_key_secret"]},
                            [&] { ++failures; });
    const OssSignResult signedResult = signer(c["string_to_sign"].get<std::string>());
    ASSERT_TRUE(signedResult.authorization);
    EXPECT_EQ(*signedResult.authorization, c["authorization"].get<std::string>());
    EXPECT_EQ(failures, 0);

    // Without a key pair the signer reports the failure twice over: in the returned error and
    // through one call of the callback.
    OssRequestSigner unconfigured(std::nullopt, [&] { ++failures; });
    const OssSignResult failed = unconfigured("GET\n\n\nDate\n/b/k");
    EXPECT_FALSE(failed.authorization);
    EXPECT_EQ(failed.error.domain, "error");
    EXPECT_EQ(failed.error.code, -1001);
    EXPECT_EQ(failures, 1);
}

TEST(OssSignature, HttpDatesAreEnglishGmtAndRoundTrip) {
    EXPECT_EQ(ossHttpDate(1797494400), "Thu, 17 Dec 2026 08:00:00 GMT");
    EXPECT_EQ(ossParseHttpDate("Thu, 17 Dec 2026 08:00:00 GMT"), 1797494400);
    EXPECT_EQ(ossParseHttpDate("17/12/2026"), -1);
    // Right form but wrong zone: only GMT is accepted, and -1 stands for any date that can't be
    // read.
    EXPECT_EQ(ossParseHttpDate("Thu, 17 Dec 2026 08:00:00 CET"), -1);
}

}  // namespace
}  // namespace parvonel
