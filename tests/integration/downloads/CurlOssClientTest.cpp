/*
 * Drives the OSS client's object download over the real curl transport against a storage server on
 * this computer, and checks the result, the target file and whatever else is left in the output
 * folder. put() writes objects straight into the server's bucket folder, client() builds a client
 * that signs with the server's key pair unless told otherwise, and get() turns the asynchronous
 * getObject into a blocking call by running the simulated platform's loop. Failures come from
 * faults set on the server per object, from a wrong or absent key pair, or from a cancel in
 * mid-transfer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "integration/downloads/TestHttpServer.h"
#include "library/storage/OssClient.h"
#include "library/storage/OssRequestSigner.h"
#include "platform/Files.h"
#include "tools/storage-server/StorageServer.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using tools::StorageFault;

const OssAccessKeyPair kPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"};

// Fills the data with a repeatable pattern: byte 0 is 0, byte 1 is 131, and byte 7 is (917 + 1) &
// 0xFF = 150. The i / 7 term stretches the period from 256 to 1792 bytes, so a piece lost or
// displaced by a power of two no longer matches.
std::string bytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return data;
}

class CurlOssClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = sim.sandbox() / "bucket-root";
        out = sim.sandbox() / "out";
        fs::create_directories(out);
        server = std::make_unique<tools::StorageServer>(tools::StorageServerOptions{root, kPair});
        ASSERT_TRUE(server->start());
    }

    void put(const std::string& key, const std::string& data) {
        ASSERT_TRUE(platform::writeFileAtomically(root / "bkt" / key, data));
    }

    // Passing std::nullopt gives a signer without keys; another pair gives signatures that the
    // server, which holds kPair, must refuse.
    std::unique_ptr<OssClient> client(std::optional<OssAccessKeyPair> pair = kPair,
                                      OssClientConfiguration configuration = {}) {
        // The server checks the date against the wall clock.
        sim.setWallClock(static_cast<double>(std::time(nullptr)));
        auto provider =
            std::make_shared<OssCredentialProvider>(OssRequestSigner(std::move(pair), {}));
        return std::make_unique<OssClient>(server->endpoint(), provider, configuration);
    }

    // Bucket, key and target are overwritten in a request passed in, so callers use it only for
    // extras such as downloadProgress. ASSERT macros need a void function, hence ADD_FAILURE and
    // an empty result when runUntil gives up after its default 20 seconds.
    OssGetObjectResult get(OssClient& c, const std::string& key, const fs::path& target,
                           std::shared_ptr<OssGetObjectRequest> request = nullptr) {
        if (!request)
            request = std::make_shared<OssGetObjectRequest>();
        request->bucketName = "bkt";
        request->objectKey = key;
        request->downloadToFile = target;
        std::optional<OssGetObjectResult> result;
        c.getObject(request, [&](const OssGetObjectResult& r) { result = r; });
        if (!net.runUntil([&] { return result.has_value(); })) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return *result;
    }

    // Directory order is unspecified, so compare the whole list only where at most one file is
    // expected.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        return names;
    }

    // The server goes last, after the transport has closed its connections.
    std::unique_ptr<tools::StorageServer> server;
    testing::RealNetwork net;
    platform::sim::SimPlatform& sim = net.sim;
    fs::path root, out;
};

TEST_F(CurlOssClientTest, DownloadsWholeObjectsWithTheirRawKeys) {
    // The odd 17 bytes past 3 MiB make the last piece a partial one.
    const std::string data = bytes(3 * 1024 * 1024 + 17);
    // The second key holds a space, a plus, non-ASCII letters and a literal "%20". Its percent
    // sign must itself be encoded in the URL; encoding too little or twice would name another
    // object.
    for (const std::string key : {"Tavrelle/Videos/1_2.mp4", "my photos/naïve 文件 (1)+x%20.mp4"}) {
        SCOPED_TRACE(key);
        put(key, data);
        auto c = client();
        std::vector<std::pair<std::int64_t, std::int64_t>> reports;
        auto request = std::make_shared<OssGetObjectRequest>();
        request->downloadProgress = [&](std::int64_t r, std::int64_t e) {
            reports.emplace_back(r, e);
        };
        const auto result = get(*c, key, out / "video.mp4", request);
        ASSERT_FALSE(result.error) << result.error->localizedDescription;
        EXPECT_EQ(result.httpStatus, 200);
        EXPECT_EQ(platform::readFile(out / "video.mp4"), data);
        ASSERT_FALSE(reports.empty());
        const auto size = static_cast<std::int64_t>(data.size());
        EXPECT_EQ(reports.back(), std::make_pair(size, size));
        // Strictly rising counts also rule out a repeated report, such as the total being
        // announced twice.
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_LT(reports[i - 1].first, reports[i].first);
        EXPECT_EQ(entries(), std::vector<std::string>{"video.mp4"});
    }
}

TEST_F(CurlOssClientTest, EveryBadAnswerFailsAndKeepsTheOldFileWhole) {
    const std::string data = bytes(1024 * 1024);
    put("v.mp4", data);
    struct Case {
        StorageFault fault;
        const char* domain;
        long code;
        const char* serviceCode;
    } cases[] = {
        {StorageFault::NotFound, kOssServerErrorDomain, 404, "NoSuchKey"},
        {StorageFault::InternalError, kOssServerErrorDomain, 500, "InternalError"},
        {StorageFault::CutOff, kOssClientErrorDomain, kOssErrorNetwork, ""},
        {StorageFault::WrongLength, kOssClientErrorDomain, kOssErrorNetwork, ""},
        {StorageFault::Empty, kOssClientErrorDomain, kOssErrorBadBody, ""},
        {StorageFault::Stall, kOssClientErrorDomain, kOssErrorNetwork, ""},
    };
    OssClientConfiguration quickStall;
    // With a short stall limit the Stall case ends before get() runs out of time.
    quickStall.stallTimeout = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // Written anew for each case, so a case that damages the file cannot mislead the next.
        ASSERT_TRUE(platform::writeFileAtomically(out / "v.mp4", "old"));
        server->setFault("v.mp4", c.fault);
        auto cl = client(kPair, quickStall);
        const auto result = get(*cl, "v.mp4", out / "v.mp4");
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, c.domain);
        EXPECT_EQ(result.error->code, c.code) << result.error->localizedDescription;
        // A stall shares its domain and code with a cut connection; only the kind tells them
        // apart.
        if (c.fault == StorageFault::Stall) {
            EXPECT_EQ(result.error->kind, platform::Error::Kind::Timeout);
        }
        if (*c.serviceCode) {
            EXPECT_EQ(result.error->userInfo.at("Code"), c.serviceCode);
        }
        EXPECT_EQ(platform::readFile(out / "v.mp4"), "old");
        EXPECT_EQ(entries(), std::vector<std::string>{"v.mp4"});  // no part file left
    }
}

TEST_F(CurlOssClientTest, RefusedSignatureShowsOnlyTheServiceCodeAndMessage) {
    put("v.mp4", "data");
    // The access key id stays the right one, so the refusal is about the signature and not about
    // an unknown id.
    auto c = client(OssAccessKeyPair{kPair.accessKeyId, "wrongSecretOf30CharactersXY12"});
    const auto result = get(*c, "v.mp4", out / "v.mp4");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, 403);
    // Exactly Code and Message: further fields of the service's answer must not be passed on.
    EXPECT_EQ(result.error->userInfo.size(), 2u);
    EXPECT_EQ(result.error->userInfo.at("Code"), "SignatureDoesNotMatch");
    for (const auto& text :
         {result.error->localizedDescription, result.error->userInfo.at("Message")}) {
        EXPECT_EQ(text.find(kPair.accessKeyId), std::string::npos);
        // "GET\n" is how the signed text of a download begins, so finding it would mean that text
        // had been shown.
        EXPECT_EQ(text.find("GET\n"), std::string::npos);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(CurlOssClientTest, UnsignableOrUnsafeRequestsNeverLeaveTheComputer) {
    put("v.mp4", "data");
    auto unsigned_ = client(std::nullopt);
    const auto noPair = get(*unsigned_, "v.mp4", out / "v.mp4");
    ASSERT_TRUE(noPair.error);
    EXPECT_EQ(noPair.error->code, kOssErrorSign);

    auto provider = std::make_shared<OssCredentialProvider>(OssRequestSigner(kPair, {}));
    OssClient plainRemote("http://oss-cn-hangzhou.aliyuncs.com", provider);
    const auto plain = get(plainRemote, "v.mp4", out / "v.mp4");
    ASSERT_TRUE(plain.error);
    EXPECT_EQ(plain.error->code, kOssErrorInvalidArgument);
    // This covers the unsigned client only; the second client points at another host, so its error
    // code is the evidence there.
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_TRUE(entries().empty());
}

TEST_F(CurlOssClientTest, CancelEndsAStalledDownloadAtOnceWithoutAFile) {
    put("v.mp4", bytes(1024 * 1024));
    server->setFault("v.mp4", StorageFault::Stall);
    auto c = client();
    auto request = std::make_shared<OssGetObjectRequest>();
    bool started = false;
    request->downloadProgress = [&](std::int64_t, std::int64_t) { started = true; };
    request->bucketName = "bkt";
    request->objectKey = "v.mp4";
    request->downloadToFile = out / "v.mp4";
    std::optional<OssGetObjectResult> result;
    c->getObject(request, [&](const OssGetObjectResult& r) { result = r; });
    // A progress report shows that data has arrived, so the cancel meets a running transfer and
    // not one still waiting to start.
    ASSERT_TRUE(net.runUntil([&] { return started; }, 10));
    request->cancel();
    // One second instead of the usual twenty: the completion has to follow the cancel promptly.
    ASSERT_TRUE(net.runUntil([&] { return result.has_value(); }, 1));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, kOssErrorCancelled);
    EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace parvonel
