#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>

#include "library/storage/OssSignature.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "tools/storage-server/StorageServer.h"

namespace parvonel {
namespace {

const OssAccessKeyPair kPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"};

class StorageServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto root = sim.sandbox() / "root";
        ASSERT_TRUE(platform::writeFileAtomically(root / "bkt" / "Tavrelle" / "v.mp4", kBody));
        // Lies next to the root, not in it: a real file that a path climbing out of the bucket
        // would reach.
        ASSERT_TRUE(platform::writeFileAtomically(sim.sandbox() / "secret.txt", "secret"));
        server = std::make_unique<tools::StorageServer>(tools::StorageServerOptions{root, kPair});
        ASSERT_TRUE(server->start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    // Signs a GET of `key` in bucket "bkt" as of `when`. The Date header reuses the very string
    // that was signed, since the signature covers it.
    httplib::Headers signedHeaders(const std::string& key, std::time_t when) {
        OssSigningInput input{"GET", "", "", ossHttpDate(when), {}, "bkt", key, {}};
        return {{"Date", input.date},
                {"Authorization",
                 ossAuthorization(kPair.accessKeyId, ossHmacSha1Base64(kPair.accessKeySecret,
                                                                       ossStringToSign(input)))}};
    }
    // Returns "" when the body has no Code element. For "<Code>AccessDenied</Code>" start is 0 and
    // the end tag is at 18, so 18 - 0 - 6 = 12 characters are taken from position 6. The result
    // must hold a response, so callers assert that first.
    static std::string code(const httplib::Result& result) {
        const auto& body = result->body;
        const auto start = body.find("<Code>");
        return start == std::string::npos
                   ? ""
                   : body.substr(start + 6, body.find("</Code>") - start - 6);
    }

    // 36 characters, with 'a' at index 10 and 'z' at index 35, which makes the expected ranges
    // easy to work out.
    static constexpr const char* kBody = "0123456789abcdefghijklmnopqrstuvwxyz";
    platform::sim::SimPlatform sim;
    std::unique_ptr<tools::StorageServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(StorageServerTest, ChecksTheSignatureOfEveryRequest) {
    const std::time_t now = std::time(nullptr);
    // Each case asks for the same object. The hour-old request is correctly signed for its own
    // date, so only its age can refuse it, and the unknown id must be reported although its
    // signature is nonsense too.
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
        const char* code;
    } cases[] = {
        {"signed", signedHeaders("Tavrelle/v.mp4", now), 200, ""},
        {"unsigned", {}, 403, "AccessDenied"},
        {"other key", signedHeaders("Tavrelle/w.mp4", now), 403, "SignatureDoesNotMatch"},
        {"an hour off", signedHeaders("Tavrelle/v.mp4", now - 3600), 403, "RequestTimeTooSkewed"},
        {"unknown id",
         {{"Date", ossHttpDate(now)}, {"Authorization", "OSS someone:c2ln"}},
         403,
         "InvalidAccessKeyId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = client->Get("/bkt/Tavrelle/v.mp4", c.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 200)
            EXPECT_EQ(result->body, kBody);
        else
            EXPECT_EQ(code(result), c.code);
    }
    // Four of the five cases are refused; the signed one must not be counted.
    EXPECT_EQ(server->refusedCount(), 4);
}

TEST_F(StorageServerTest, ServesRangesAndStaysInsideItsBuckets) {
    // Lets the requests below go without a signature, so status codes depend on path and range
    // alone.
    server->setPublicRead(true);
    // Range ends are inclusive: "bytes=30-" gives indexes 30 to 35, six bytes, and "bytes=-3" the
    // last three, 33 to 35. Index 36 is one past the end, hence 416. The %2E%2E path decodes to
    // two steps up, where secret.txt does exist, so its 404 is a refusal and not a missing file.
    struct Case {
        const char* path;
        const char* range;
        int status;
        std::string body;
        const char* contentRange;
    } cases[] = {
        {"/bkt/Tavrelle/v.mp4", "", 200, kBody, ""},
        {"/bkt/Tavrelle/v.mp4", "bytes=10-19", 206, "abcdefghij", "bytes 10-19/36"},
        {"/bkt/Tavrelle/v.mp4", "bytes=30-", 206, "uvwxyz", "bytes 30-35/36"},
        {"/bkt/Tavrelle/v.mp4", "bytes=-3", 206, "xyz", "bytes 33-35/36"},
        {"/bkt/Tavrelle/v.mp4", "bytes=36-", 416, "", ""},
        {"/bkt/Tavrelle/none.mp4", "", 404, "", ""},
        {"/bkt/%2E%2E/%2E%2E/secret.txt", "", 404, "", ""},
        {"/nobucket/Tavrelle/v.mp4", "", 404, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.range);
        httplib::Headers headers;
        if (*c.range)
            headers.emplace("Range", c.range);
        const auto result = client->Get(c.path, headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status < 300) {
            EXPECT_EQ(result->body, c.body);
            EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.body.size()));
            // get_header_value gives "" for an absent header, so the whole-file case also checks
            // that no Content-Range is sent.
            EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange);
        } else {
            EXPECT_NE(result->body.find("<Error>"), std::string::npos);
        }
    }
}

TEST_F(StorageServerTest, AnswersForTheCatalogsFromTheStandInPool) {
    const auto pool = sim.sandbox() / "pool";
    // A screenshot is matched by the last number of its name: 1_7_10 gets 0_10.jpeg. The video
    // part must come from keys.txt, so 9_9 is not found, nor is 1_7_30, for which the pool has no
    // picture.
    const std::pair<const char*, const char*> files[] = {
        {"keys.txt",
         "Tavrelle/CollectionVideos/Videos/1_7.mp4\nTavrelle/ExclusiveVideos/2_8.mp4\n"
         "Tavrelle/Else/v.mp4\n"},
        {"pictures/0_10.jpeg", "p10"},
        {"pictures/0_20.jpeg", "p20"},
        {"clips/0.mp4", "clip"},
        {"videos/0.mp4", "video"},
    };
    for (const auto& [name, body] : files)
        ASSERT_TRUE(platform::writeFileAtomically(pool / name, body));
    tools::StorageServer standIns(
        tools::StorageServerOptions{sim.sandbox() / "root", kPair, true, 0, pool});
    ASSERT_TRUE(standIns.start());
    // One for each line of keys.txt, including the one outside the two video folders.
    EXPECT_EQ(standIns.standInVideoCount(), 3u);
    httplib::Client plain("127.0.0.1", standIns.port());
    // A null body stands for an expected 404.
    const std::pair<const char*, const char*> cases[] = {
        {"Tavrelle/Screenshot/1_7_10.jpeg", "p10"},
        {"Tavrelle/Screenshot/2_8_20.jpeg", "p20"},
        {"Tavrelle/CollectionVideos/Videos/00_preview/1_7.mp4", "clip"},
        {"Tavrelle/CollectionVideos/Videos/1_7.mp4", "video"},
        // An exclusive wallpaper is its own preview.
        {"Tavrelle/ExclusiveVideos/2_8.mp4", "video"},
        {"Tavrelle/CollectionVideos/Videos/00_preview/2_8.mp4", nullptr},
        {"Tavrelle/Screenshot/1_7_30.jpeg", nullptr},
        {"Tavrelle/Screenshot/9_9_10.jpeg", nullptr},
        {"Tavrelle/CollectionVideos/Videos/9_9.mp4", nullptr},
        // A file of the bucket's own comes first.
        {"Tavrelle/v.mp4", kBody},
    };
    for (const auto& [key, body] : cases) {
        SCOPED_TRACE(key);
        const auto result = plain.Get(std::string("/bkt/") + key);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, body ? 200 : 404);
        if (body) {
            EXPECT_EQ(result->body, body);
        }
    }
    // Signed requests are checked as for any object.
    EXPECT_EQ(plain.Get("/bkt/Tavrelle/CollectionVideos/Videos/1_7.mp4", signedHeaders("x.mp4", 0))
                  ->status,
              403);
}

}  // namespace
}  // namespace parvonel
