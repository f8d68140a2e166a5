#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <signal.h>
#include <sys/resource.h>

#include "library/storage/OssClient.h"
#include "library/storage/OssRequestSigner.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "tools/storage-server/StorageServer.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using tools::StorageFault;

const OssAccessKeyPair kPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"};

std::string bytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return data;
}

class OssClientTest : public ::testing::Test {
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

    std::unique_ptr<OssClient> client(std::optional<OssAccessKeyPair> pair = kPair,
                                      OssClientConfiguration configuration = {}) {
        auto provider =
            std::make_shared<OssCredentialProvider>(OssRequestSigner(std::move(pair), {}));
        return std::make_unique<OssClient>(server->endpoint(), provider, configuration);
    }

    OssGetObjectResult get(OssClient& c, const std::string& key, const fs::path& target,
                           std::shared_ptr<OssGetObjectRequest> request = nullptr) {
        if (!request)
            request = std::make_shared<OssGetObjectRequest>();
        request->bucketName = "bkt";
        request->objectKey = key;
        request->downloadToFile = target;
        std::promise<OssGetObjectResult> done;
        auto future = done.get_future();
        c.getObject(request, [&done](const OssGetObjectResult& r) { done.set_value(r); });
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return future.get();
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        return names;
    }

    platform::sim::SimPlatform sim;
    fs::path root, out;
    std::unique_ptr<tools::StorageServer> server;
};

TEST_F(OssClientTest, DownloadsWholeObjectsWithTheirRawKeys) {
    const std::string data = bytes(3 * 1024 * 1024 + 17);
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
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_LT(reports[i - 1].first, reports[i].first);
        EXPECT_EQ(entries(), std::vector<std::string>{"video.mp4"});
    }
}

TEST_F(OssClientTest, EveryBadAnswerFailsAndKeepsTheOldFileWhole) {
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
    quickStall.stallTimeout = 0.3;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        ASSERT_TRUE(platform::writeFileAtomically(out / "v.mp4", "old"));
        server->setFault("v.mp4", c.fault);
        auto cl = client(kPair, quickStall);
        const auto result = get(*cl, "v.mp4", out / "v.mp4");
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, c.domain);
        EXPECT_EQ(result.error->code, c.code) << result.error->localizedDescription;
        if (*c.serviceCode) {
            EXPECT_EQ(result.error->userInfo.at("Code"), c.serviceCode);
        }
        EXPECT_EQ(platform::readFile(out / "v.mp4"), "old");
        EXPECT_EQ(entries(), std::vector<std::string>{"v.mp4"});  // no part file left
    }
}

TEST_F(OssClientTest, RefusedSignatureShowsOnlyTheServiceCodeAndMessage) {
    put("v.mp4", "data");
    auto c = client(OssAccessKeyPair{kPair.accessKeyId, "wrongSecretOf30CharactersXY12"});
    const auto result = get(*c, "v.mp4", out / "v.mp4");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, 403);
    EXPECT_EQ(result.error->userInfo.size(), 2u);
    EXPECT_EQ(result.error->userInfo.at("Code"), "SignatureDoesNotMatch");
    for (const auto& text :
         {result.error->localizedDescription, result.error->userInfo.at("Message")}) {
        EXPECT_EQ(text.find(kPair.accessKeyId), std::string::npos);
        EXPECT_EQ(text.find("GET\n"), std::string::npos);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(OssClientTest, UnsignableOrUnsafeRequestsNeverLeaveTheComputer) {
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
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_TRUE(entries().empty());
}

TEST_F(OssClientTest, CancelEndsAStalledDownloadAtOnceWithoutAFile) {
    put("v.mp4", bytes(1024 * 1024));
    server->setFault("v.mp4", StorageFault::Stall);
    auto c = client();
    auto request = std::make_shared<OssGetObjectRequest>();
    std::promise<void> started;
    bool once = false;
    request->downloadProgress = [&](std::int64_t, std::int64_t) {
        if (!std::exchange(once, true))
            started.set_value();
    };
    request->bucketName = "bkt";
    request->objectKey = "v.mp4";
    request->downloadToFile = out / "v.mp4";
    std::promise<OssGetObjectResult> done;
    c->getObject(request, [&](const OssGetObjectResult& r) { done.set_value(r); });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    request->cancel();
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto result = future.get();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, kOssErrorCancelled);
    EXPECT_TRUE(entries().empty());
}

TEST_F(OssClientTest, AWriteErrorMidBodyFailsAndLeavesNoPartFile) {
    put("v.mp4", bytes(2 * 1024 * 1024));
    ASSERT_TRUE(platform::writeFileAtomically(out / "v.mp4", "old"));
    // A file-size limit makes the writes fail part-way, like a full disk.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 512 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto c = client();
    const auto result = get(*c, "v.mp4", out / "v.mp4");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, kOssErrorFile) << result.error->localizedDescription;
    EXPECT_EQ(platform::readFile(out / "v.mp4"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"v.mp4"});
}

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
