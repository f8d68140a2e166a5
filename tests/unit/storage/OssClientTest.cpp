/*
 * Checks an object-storage client against a simulated service and a simulated clock: what each
 * download reports and what it leaves on disk. Most tests share a fixture with the simulated
 * platform, the service that answers its HTTP requests and an output folder. A test puts an object
 * or a fault into the service, starts a request and advances virtual time until the completion
 * callback fills an optional, which also shows whether completion came too early. Several failure
 * tests then look at the folder, since an old file must survive and no partial one may stay
 * behind.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "library/storage/OssClient.h"
#include "library/storage/OssRequestSigner.h"
#include "library/storage/OssServiceError.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "unit/storage/SimStorageService.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using Fault = testing::SimStorageService::Fault;
using platform::sim::SimHttpAnswer;

// Client and service share this pair by default, so their signatures agree; a test that wants a
// refusal hands the client another secret.
const OssAccessKeyPair kPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"};
// A numeric loopback address: plain http is accepted for it, and the bucket goes into the path
// instead of the host name.
constexpr const char* kEndpoint = "http://127.0.0.1:9000";

// The i / 7 term keeps 64 KiB chunks from being alike: 65536 * 131 is a multiple of 256, so
// without it byte 65536 would equal byte 0. With it, 65536 / 7 = 9362 adds 146 in the low byte,
// and a swapped or repeated chunk shows up in the comparison.
std::string bytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return data;
}

// gtest builds a new fixture for each test, so objects, faults, the seen list and virtual time
// start afresh.
class OssClientTest : public ::testing::Test {
  protected:
    // The folder must exist before entries() runs, because directory_iterator throws on a missing
    // one.
    void SetUp() override { fs::create_directories(out); }

    // Passing std::nullopt as the pair gives a signer with no key, which is how the signing
    // failure is provoked.
    std::unique_ptr<OssClient> client(std::optional<OssAccessKeyPair> pair = kPair,
                                      const std::string& endpoint = kEndpoint) {
        auto provider =
            std::make_shared<OssCredentialProvider>(OssRequestSigner(std::move(pair), {}));
        return std::make_unique<OssClient>(endpoint, provider);
    }

    // One request; virtual time runs until it completes (at most two minutes).
    OssGetObjectResult get(OssClient& c, const std::string& key, const fs::path& target,
                           std::shared_ptr<OssGetObjectRequest> request = nullptr,
                           const std::string& bucket = "bkt") {
        // A caller passes its own request to hook in a progress callback; bucket, key and target
        // are overwritten below in either case.
        if (!request)
            request = std::make_shared<OssGetObjectRequest>();
        request->bucketName = bucket;
        request->objectKey = key;
        request->downloadToFile = target;
        std::optional<OssGetObjectResult> result;
        c.getObject(request, [&](const OssGetObjectResult& r) { result = r; });
        EXPECT_FALSE(result);  // never inside getObject
        // This bound has to stay above the 60 s stall time, or a stalled download would end here
        // as "no completion" instead of with the client's own error.
        for (int i = 0; i < 1200 && !result; ++i)
            sim.advance(0.1);
        if (!result) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return *result;
    }

    // Hidden names are listed too, so a leftover part file such as ".v.mp4.ab12CD.part" is seen.
    // The order is whatever the file system gives; sort before comparing several names.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Keep sim first: members are initialised in the order declared, and both the service and the
    // output path are built from it.
    platform::sim::SimPlatform sim;
    testing::SimStorageService service{sim, kPair};
    fs::path out = sim.sandbox() / "out";
};

TEST_F(OssClientTest, DownloadsWholeObjectsWithTheirRawKeys) {
    // 3 MiB is 48 full chunks of 64 KiB; the 17 extra bytes make a short 49th, so the tail of the
    // body is covered as well.
    const std::string data = bytes(3 * 1024 * 1024 + 17);
    // The second key holds a space, non-ASCII letters, a plus sign and a literal "%20", each of
    // which a wrong or doubled encoding would change.
    for (const std::string key : {"Tavrelle/Videos/1_2.mp4", "my photos/naïve 文件 (1)+x%20.mp4"}) {
        SCOPED_TRACE(key);
        service.put("bkt", key, data);
        auto c = client();
        std::vector<std::pair<std::int64_t, std::int64_t>> reports;
        auto request = std::make_shared<OssGetObjectRequest>();
        request->downloadProgress = [&](std::int64_t r, std::int64_t e) {
            reports.emplace_back(r, e);
        };
        const auto result = get(*c, key, out / "video.mp4", request);
        ASSERT_FALSE(result.error) << result.error->localizedDescription;
        EXPECT_EQ(result.httpStatus, 200);
        EXPECT_EQ(result.bytesWritten, static_cast<std::int64_t>(data.size()));
        EXPECT_EQ(platform::readFile(out / "video.mp4"), data);
        // The service decodes the path once. A literal "%20" must therefore travel as "%2520" to
        // come back as "%20"; sent unencoded it would arrive as a space.
        EXPECT_EQ(service.seen().back().key, key);
        // At most every 0.1 s, and once whole: 49 chunks 0.01 s apart.
        ASSERT_GE(reports.size(), 2u);
        EXPECT_LE(reports.size(), 7u);
        const auto size = static_cast<std::int64_t>(data.size());
        EXPECT_EQ(reports.back(), std::make_pair(size, size));
        // Strictly rising byte counts also rule out reporting the complete size twice.
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_LT(reports[i - 1].first, reports[i].first);
        EXPECT_EQ(entries(), std::vector<std::string>{"video.mp4"});
    }
}

// Each fault is run against a target that already exists, so a client that wrote straight into the
// target would be caught by the content check.
TEST_F(OssClientTest, EveryBadAnswerFailsAndKeepsTheOldFileWhole) {
    service.put("bkt", "v.mp4", bytes(1024 * 1024));
    struct Case {
        Fault fault;
        const char* domain;
        long code;
        // Empty for errors the client raises itself, where no service code is expected and the
        // lookup below is skipped.
        const char* serviceCode;
    } cases[] = {
        {Fault::NotFound, kOssServerErrorDomain, 404, "NoSuchKey"},
        {Fault::InternalError, kOssServerErrorDomain, 500, "InternalError"},
        {Fault::CutOff, kOssClientErrorDomain, kOssErrorNetwork, ""},
        {Fault::WrongLength, kOssClientErrorDomain, kOssErrorNetwork, ""},
        {Fault::Empty, kOssClientErrorDomain, kOssErrorBadBody, ""},
        {Fault::Stall, kOssClientErrorDomain, kOssErrorNetwork, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // Written anew in each round, so that every fault starts from the same known file.
        ASSERT_TRUE(platform::writeFileAtomically(out / "v.mp4", "old"));
        service.setFault("v.mp4", c.fault);
        auto cl = client();
        const auto result = get(*cl, "v.mp4", out / "v.mp4");
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, c.domain);
        EXPECT_EQ(result.error->code, c.code) << result.error->localizedDescription;
        if (*c.serviceCode) {
            EXPECT_EQ(result.error->userInfo.at("Code"), c.serviceCode);
        }
        // Checked even for faults that deliver part of the body: CutOff sends 512 KiB of the 1 MiB
        // before it ends.
        EXPECT_EQ(platform::readFile(out / "v.mp4"), "old");
        EXPECT_EQ(entries(), std::vector<std::string>{"v.mp4"});  // no part file left
    }
}

// Two halves with one rule: time without data is limited, total time is not. Pauses of 10 s pass,
// while one of 60 s fails.
TEST_F(OssClientTest, AStallFailsAfterTheStallTimeAndADownloadHasNoTotalDeadline) {
    // Three hours of a slow but steady line: no total deadline cuts it.
    const std::string data = bytes(1000 * 64);
    // A fixed answer for one URL stands in for the service here, since the service's own chunk
    // pause is far too short for this case.
    SimHttpAnswer slow;
    for (std::size_t at = 0; at < data.size(); at += 64)
        slow.chunks.push_back({10, data.substr(at, 64)});
    sim.simHttp().answer(std::string(kEndpoint) + "/bkt/slow.mp4", slow);
    auto c = client();
    auto request = std::make_shared<OssGetObjectRequest>();
    request->bucketName = "bkt";
    request->objectKey = "slow.mp4";
    request->downloadToFile = out / "slow.mp4";
    std::optional<OssGetObjectResult> result;
    c->getObject(request, [&](const OssGetObjectResult& r) { result = r; });
    // 1000 chunks, each 10 s after the one before, end at exactly 10000 s; a longer body needs a
    // longer advance.
    sim.advance(10000);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->error);
    EXPECT_EQ(platform::readFile(out / "slow.mp4"), data);

    service.put("bkt", "stall.mp4", bytes(1024 * 1024));
    service.setFault("stall.mp4", Fault::Stall);
    result.reset();
    request = std::make_shared<OssGetObjectRequest>();
    request->bucketName = "bkt";
    request->objectKey = "stall.mp4";
    request->downloadToFile = out / "stall.mp4";
    c->getObject(request, [&](const OssGetObjectResult& r) { result = r; });
    // The only chunk arrives at time 0, so silence starts there. The checks at 59.9 s and 60.1 s
    // put the stall limit between them.
    sim.advance(59.9);
    EXPECT_FALSE(result);
    sim.advance(0.2);
    ASSERT_TRUE(result && result->error);
    EXPECT_EQ(result->error->kind, platform::Error::Kind::Timeout);
}

// Calls the error parser directly with made-up bodies, so no request is sent.
TEST_F(OssClientTest, ServiceErrorsKeepOnlyALetterCodeAndAShortPrintableMessage) {
    // What the client sent: the date, the authorization and the signed text. A message that
    // repeats a piece of these must be dropped, because it would carry request details into the
    // error.
    const std::vector<std::string> sent = {"Thu, 17 Dec 2026 08:00:00 GMT",
                                           "OSS LTAI4Fexampleid24chars00:c2lnbmF0dXJlMTIz",
                                           "GET\n\n\nThu, 17 Dec 2026 08:00:00 GMT\n/bkt/v.mp4"};
    auto doc = [](const std::string& code, const std::string& message) {
        return "<Error><Code>" + code + "</Code><Message>" + message + "</Message></Error>";
    };
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> code;
        std::optional<std::string> message;
    };
    // An unusable code discards the message with it, even a harmless "x"; an unusable message
    // leaves a good code in place. The over-long samples have 65 and 257 characters.
    const Case cases[] = {
        {"plain", doc("NoSuchKey", "The specified key does not exist."), "NoSuchKey",
         "The specified key does not exist."},
        {"code with other characters", doc("No Such<Key>", "x"), std::nullopt, std::nullopt},
        {"code too long", doc(std::string(65, 'A'), "x"), std::nullopt, std::nullopt},
        {"message not UTF-8", doc("AccessDenied", "bad \xff\xfe"), "AccessDenied", std::nullopt},
        {"message with a line break", doc("AccessDenied", "a\nb"), "AccessDenied", std::nullopt},
        {"message too long", doc("AccessDenied", std::string(257, 'm')), "AccessDenied",
         std::nullopt},
        {"message echoing the key id", doc("AccessDenied", "id LTAI4Fexampleid24chars00"),
         "AccessDenied", std::nullopt},
        {"message echoing the signed resource", doc("AccessDenied", "for /bkt/v.mp4"),
         "AccessDenied", std::nullopt},
        {"no document", "<html>", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OssError error = ossServiceError(403, c.body, sent);
        EXPECT_EQ(error.code, 403);
        EXPECT_EQ(error.domain, kOssServerErrorDomain);
        if (c.code) {
            EXPECT_EQ(error.userInfo.at("Code"), *c.code);
        } else {
            // Without a usable code nothing from the body is kept, and the text is built from the
            // HTTP status alone.
            EXPECT_TRUE(error.userInfo.empty());
            EXPECT_EQ(error.localizedDescription,
                      "The storage service answered with HTTP status 403.");
        }
        // Turns an absent entry into nullopt, so a dropped message and an expected one are
        // compared in the same way.
        EXPECT_EQ(error.userInfo.count("Message") ? std::optional(error.userInfo.at("Message"))
                                                  : std::nullopt,
                  c.message);
    }
}

// The key id is right and only the secret differs, so the simulated service answers 403 and echoes
// the key id and the string it signed.
TEST_F(OssClientTest, RefusedSignatureShowsOnlyTheServiceCodeAndMessage) {
    service.put("bkt", "v.mp4", "data");
    auto c = client(OssAccessKeyPair{kPair.accessKeyId, "wrongSecretOf30CharactersXY12"});
    const auto result = get(*c, "v.mp4", out / "v.mp4");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, 403);
    // Exactly Code and Message: the request id, key id and string to sign in the same document
    // must not be copied over.
    EXPECT_EQ(result.error->userInfo.size(), 2u);
    EXPECT_EQ(result.error->userInfo.at("Code"), "SignatureDoesNotMatch");
    for (const auto& text :
         {result.error->localizedDescription, result.error->userInfo.at("Message")}) {
        EXPECT_EQ(text.find(kPair.accessKeyId), std::string::npos);
        // The string to sign begins with the verb and a line break, so this finds an echo of it.
        EXPECT_EQ(text.find("GET\n"), std::string::npos);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(OssClientTest, UnsignableOrUnsafeRequestsNeverLeaveTheComputer) {
    // The object exists, so a valid request to the loopback endpoint would succeed; an error here
    // can't be a mere 404.
    service.put("bkt", "v.mp4", "data");
    struct Case {
        const char* name;
        std::optional<OssAccessKeyPair> pair;
        std::string endpoint;
        std::string bucket;
        std::string key;
        long code;
    };
    const Case cases[] = {
        {"no key pair", std::nullopt, kEndpoint, "bkt", "v.mp4", kOssErrorSign},
        {"plain http elsewhere", kPair, "http://oss-cn-hangzhou.aliyuncs.com", "bkt", "v.mp4",
         kOssErrorInvalidArgument},
        {"leading-zero loopback", kPair, "http://127.0.0.08:9000", "bkt", "v.mp4",
         kOssErrorInvalidArgument},
        {"user part in the endpoint", kPair, "http://a@127.0.0.1:9000", "bkt", "v.mp4",
         kOssErrorInvalidArgument},
        {"bucket naming another host", kPair, kEndpoint, "192.0.2.2:8080/x#", "v.mp4",
         kOssErrorInvalidArgument},
        {"bucket with capitals", kPair, kEndpoint, "Bkt", "v.mp4", kOssErrorInvalidArgument},
        {"bucket too short", kPair, kEndpoint, "bk", "v.mp4", kOssErrorInvalidArgument},
        {"bucket too long", kPair, kEndpoint, std::string(64, 'b'), "v.mp4",
         kOssErrorInvalidArgument},
        {"dot-dot folder", kPair, kEndpoint, "bkt", "a/../v.mp4", kOssErrorInvalidArgument},
        {"dot folder", kPair, kEndpoint, "bkt", "./v.mp4", kOssErrorInvalidArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cl = client(c.pair, c.endpoint);
        const auto result = get(*cl, c.key, out / "v.mp4", nullptr, c.bucket);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, c.code) << result.error->localizedDescription;
        EXPECT_TRUE(entries().empty());
    }
    // The service notes every request that reaches it, refused ones included, so an empty list
    // shows that the client stopped these before sending.
    EXPECT_TRUE(service.seen().empty());
    // The other side of the length limit: 63 characters pass where the table's 64 fail, just as
    // "bkt" passes where "bk" fails.
    EXPECT_TRUE(OssClient::isValidBucketName(std::string(63, 'b')));
    EXPECT_TRUE(OssClient::isValidBucketName("tavrelle-hk-2"));
}

// The stall holds the download open after its first chunk, which leaves time to cancel it
// half-way.
TEST_F(OssClientTest, CancelEndsADownloadAtOnceWithoutAFile) {
    service.put("bkt", "v.mp4", bytes(1024 * 1024));
    service.setFault("v.mp4", Fault::Stall);
    auto c = client();
    auto request = std::make_shared<OssGetObjectRequest>();
    int reports = 0;
    request->downloadProgress = [&](std::int64_t, std::int64_t) { ++reports; };
    request->bucketName = "bkt";
    request->objectKey = "v.mp4";
    request->downloadToFile = out / "v.mp4";
    std::optional<OssGetObjectResult> result;
    c->getObject(request, [&](const OssGetObjectResult& r) { result = r; });
    sim.advance(1);
    // One chunk, one report: this shows that data had arrived and the cancel does not hit a
    // request that has yet to start.
    ASSERT_EQ(reports, 1);
    ASSERT_FALSE(result);
    request->cancel();
    EXPECT_FALSE(result);  // on the run loop, not inside cancel()
    sim.runPending();
    ASSERT_TRUE(result && result->error);
    EXPECT_EQ(result->error->code, kOssErrorCancelled);
    EXPECT_EQ(result->error->localizedDescription, "The download was cancelled.");
    EXPECT_TRUE(entries().empty());
    // The transport must have let go of the request too; otherwise the stalled answer would stay
    // active.
    EXPECT_EQ(sim.simHttp().activeCount(), 0u);
}

TEST_F(OssClientTest, AWriteErrorMidBodyFailsAndLeavesNoPartFile) {
    service.put("bkt", "v.mp4", bytes(2 * 1024 * 1024));
    ASSERT_TRUE(platform::writeFileAtomically(out / "v.mp4", "old"));
    // A file-size limit makes the writes fail part-way, like a full disk.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error that the client can handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // Copied from the saved limits so that only the soft one drops; an unprivileged process can't
    // raise a lowered hard limit again.
    rlimit small = saved;
    // A quarter of the 2 MiB object, so several chunks are written before the failure.
    small.rlim_cur = 512 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto c = client();
    const auto result = get(*c, "v.mp4", out / "v.mp4");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Both settings hold for the whole process. They are put back before the next ASSERT, which
    // would return from the test, and the limit goes first so that no write meets it with the old
    // signal action.
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, kOssErrorFile) << result.error->localizedDescription;
    EXPECT_EQ(platform::readFile(out / "v.mp4"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"v.mp4"});
}

// A bucket can be a label in front of a host name but not in front of an IP address, so addresses
// and localhost get it in the path. A slash ending the endpoint must not be doubled, and the key's
// own slashes stay unencoded.
TEST(OssClientUrl, VirtualHostedOnNamesPathStyleOnAddresses) {
    struct Case {
        const char* endpoint;
        const char* url;
    } cases[] = {
        {"https://oss-cn-hangzhou.aliyuncs.com",
         "https://bkt.oss-cn-hangzhou.aliyuncs.com/a%20b/c.mp4"},
        {"https://oss-cn-hangzhou.aliyuncs.com/",
         "https://bkt.oss-cn-hangzhou.aliyuncs.com/a%20b/c.mp4"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/bkt/a%20b/c.mp4"},
        {"http://localhost:9", "http://localhost:9/bkt/a%20b/c.mp4"},
        {"http://[::1]:9", "http://[::1]:9/bkt/a%20b/c.mp4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OssClient::objectUrl(c.endpoint, "bkt", "a b/c.mp4"), c.url) << c.endpoint;
}

// Only the leading dot together with the ".part" ending marks a leftover: "notes.part" lacks the
// first, ".hidden" the second, and both stay.
TEST_F(OssClientTest, StalePartFilesAreRemovedAndNothingElse) {
    for (const char* name : {".v.mp4.ab12CD.part", "v.mp4", "notes.part", ".hidden"})
        ASSERT_TRUE(platform::writeFileAtomically(out / name, "x"));
    OssClient::removeStalePartFiles(out);
    auto names = entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "notes.part", "v.mp4"}));
}

}  // namespace
}  // namespace parvonel
