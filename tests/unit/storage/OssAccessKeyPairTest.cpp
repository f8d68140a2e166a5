#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "library/storage/OssAccessKeyPair.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGoodFile =
    R"({"access_key_id": "LTAI4Fexampleid24chars00", "access_key_secret": "exampleSecretOf30CharactersXY1"})";

class OssAccessKeyPairTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::unsetenv(kOssAccessKeyIdVariable);
        ::unsetenv(kOssAccessKeySecretVariable);
    }
    void TearDown() override { SetUp(); }
    fs::path write(const std::string& text, mode_t mode) {
        const fs::path file = fs::path(sim.configRoot()) / kOssCredentialsFileName;
        EXPECT_TRUE(platform::writeFileAtomically(file, text));
        ::chmod(file.c_str(), mode);
        return file;
    }
    platform::sim::SimPlatform sim;
};

TEST_F(OssAccessKeyPairTest, OnlyAFileItsOwnerAloneMayReadIsAccepted) {
    struct Case {
        const char* text;
        mode_t mode;
        bool accepted;
        const char* problemWord;
    } cases[] = {
        {kGoodFile, 0600, true, ""},
        {kGoodFile, 0400, true, ""},
        {kGoodFile, 0644, false, "chmod 600"},
        {kGoodFile, 0640, false, "chmod 600"},
        {kGoodFile, 0602, false, "chmod 600"},
        {"not json", 0600, false, "JSON object"},
        {R"({"access_key_id": "id"})", 0600, false, "JSON object"},
        {R"({"access_key_id": "id\r\nX-Evil: 1", "access_key_secret": "s"})", 0600, false,
         "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text, c.mode);
        const auto load = loadOssAccessKeyPair(sim.configRoot());
        EXPECT_EQ(load.keyPair.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(load.keyPair->accessKeyId, "LTAI4Fexampleid24chars00");
            EXPECT_EQ(load.keyPair->accessKeySecret, "exampleSecretOf30CharactersXY1");
        } else {
            EXPECT_NE(load.problem.find(c.problemWord), std::string::npos) << load.problem;
            // The message names the file, never the secret.
            EXPECT_EQ(load.problem.find("exampleSecret"), std::string::npos);
        }
    }
}

TEST_F(OssAccessKeyPairTest, MissingFileAndSymlinkAreRefused) {
    EXPECT_FALSE(loadOssAccessKeyPair(sim.configRoot()).keyPair);
    const fs::path target = fs::path(sim.sandbox()) / "elsewhere.json";
    ASSERT_TRUE(platform::writeFileAtomically(target, kGoodFile));
    ::chmod(target.c_str(), 0600);
    fs::create_directories(sim.configRoot());
    fs::create_symlink(target, fs::path(sim.configRoot()) / kOssCredentialsFileName);
    EXPECT_FALSE(loadOssAccessKeyPair(sim.configRoot()).keyPair);
}

TEST_F(OssAccessKeyPairTest, EnvironmentPairWinsOverTheFile) {
    write(kGoodFile, 0600);
    ::setenv(kOssAccessKeyIdVariable, "EnvId", 1);
    EXPECT_EQ(loadOssAccessKeyPair(sim.configRoot()).keyPair->accessKeyId,
              "LTAI4Fexampleid24chars00");  // half a pair is no pair
    ::setenv(kOssAccessKeySecretVariable, "EnvSecret", 1);
    const auto load = loadOssAccessKeyPair(sim.configRoot());
    ASSERT_TRUE(load.keyPair);
    EXPECT_EQ(load.keyPair->accessKeyId, "EnvId");
    EXPECT_EQ(load.keyPair->accessKeySecret, "EnvSecret");
}

}  // namespace
}  // namespace parvonel
