/*
 * Checks where the storage key pair may come from and when it is refused. A complete pair in the
 * environment is used first and removed from there; otherwise a credentials file is read, provided
 * it is a regular file of limited size that its owner alone can access. Refusals come back as an
 * error whose message tells the user what to change. Each test starts without the two variables
 * and writes its own file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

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
    // The environment belongs to the whole process, so values from the shell or an earlier test
    // would otherwise win over the file under test.
    void SetUp() override {
        ::unsetenv(kOssAccessKeyIdVariable);
        ::unsetenv(kOssAccessKeySecretVariable);
    }
    void TearDown() override { SetUp(); }
    // The mode is set after writing because chmod applies it exactly, whatever the process's umask
    // is.
    fs::path write(const std::string& text, mode_t mode) {
        const fs::path file = fs::path(sim.configRoot()) / kOssCredentialsFileName;
        EXPECT_TRUE(platform::writeFileAtomically(file, text));
        ::chmod(file.c_str(), mode);
        return file;
    }
    platform::sim::SimPlatform sim;
};

// Any access for group or others is enough for refusal, even the write bit alone in 0602, while
// 0400 shows that the owner needs no write access. The last row holds valid JSON whose id contains
// a line break once decoded.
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
        EXPECT_EQ(load.ok(), c.accepted);
        if (c.accepted) {
            // Reached for accepted rows alone; a refused load has no pair to look at.
            EXPECT_EQ(load->accessKeyId, "LTAI4Fexampleid24chars00");
            EXPECT_EQ(load->accessKeySecret, "exampleSecretOf30CharactersXY1");
        } else {
            EXPECT_NE(load.error().message.find(c.problemWord), std::string::npos)
                << load.error().message;
            // The message names the file, never the secret.
            EXPECT_EQ(load.error().message.find("exampleSecret"), std::string::npos);
        }
    }
}

TEST_F(OssAccessKeyPairTest, MissingFileAndSymlinkAreRefused) {
    EXPECT_FALSE(loadOssAccessKeyPair(sim.configRoot()).ok());
    // The target has good content and mode 0600, so it would be accepted in its own right. The
    // link is the one reason left for refusal.
    const fs::path target = fs::path(sim.sandbox()) / "elsewhere.json";
    ASSERT_TRUE(platform::writeFileAtomically(target, kGoodFile));
    ::chmod(target.c_str(), 0600);
    fs::create_directories(sim.configRoot());
    fs::create_symlink(target, fs::path(sim.configRoot()) / kOssCredentialsFileName);
    EXPECT_FALSE(loadOssAccessKeyPair(sim.configRoot()).ok());
}

TEST_F(OssAccessKeyPairTest, EnvironmentPairWinsOverTheFile) {
    write(kGoodFile, 0600);
    ::setenv(kOssAccessKeyIdVariable, "EnvId", 1);
    // With the id alone set, the file's pair is used whole; the two sources are not mixed.
    EXPECT_EQ(loadOssAccessKeyPair(sim.configRoot())->accessKeyId,
              "LTAI4Fexampleid24chars00");  // half a pair is no pair
    ::setenv(kOssAccessKeyIdVariable, "EnvId", 1);
    ::setenv(kOssAccessKeySecretVariable, "EnvSecret", 1);
    const auto load = loadOssAccessKeyPair(sim.configRoot());
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load->accessKeyId, "EnvId");
    EXPECT_EQ(load->accessKeySecret, "EnvSecret");
}

TEST_F(OssAccessKeyPairTest, TheEnvironmentPairLeavesTheEnvironmentOnceRead) {
    ::setenv(kOssAccessKeyIdVariable, "EnvId", 1);
    ::setenv(kOssAccessKeySecretVariable, "EnvSecret", 1);
    ASSERT_TRUE(loadOssAccessKeyPair(sim.configRoot()).ok());
    // Children started from now on inherit neither variable.
    EXPECT_EQ(std::getenv(kOssAccessKeyIdVariable), nullptr);
    EXPECT_EQ(std::getenv(kOssAccessKeySecretVariable), nullptr);
    // The lookups above go by name. This scan looks for the value itself, under whatever name it
    // might remain.
    for (char** entry = environ; *entry; ++entry)
        EXPECT_EQ(std::string(*entry).find("EnvSecret"), std::string::npos);
    // Later reads still have the pair.
    const auto again = loadOssAccessKeyPair(sim.configRoot());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->accessKeySecret, "EnvSecret");
}

TEST_F(OssAccessKeyPairTest, NonRegularOrHugeFilesAreRefusedWithoutReading) {
    const fs::path file = fs::path(sim.configRoot()) / kOssCredentialsFileName;
    // mkfifo does not create missing folders.
    fs::create_directories(sim.configRoot());
    // A FIFO nobody writes to would block an open or a read for good.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    auto load = loadOssAccessKeyPair(sim.configRoot());
    EXPECT_FALSE(load.ok());
    EXPECT_NE(load.error().message.find("regular file"), std::string::npos) << load.error().message;
    // Frees the name for the folder created next.
    fs::remove(file);

    // The mode below limits the folder to its owner, so it is refused for being a folder and not
    // for its permissions.
    fs::create_directory(file, sim.configRoot());
    ::chmod(file.c_str(), 0700);
    EXPECT_FALSE(loadOssAccessKeyPair(sim.configRoot()).ok());
    fs::remove(file);

    // Leading spaces are allowed in JSON and the mode is right, so the length, one past the limit
    // before the real text even starts, is what gets it refused.
    write(std::string(kLongestCredentialsFile + 1, ' ') + kGoodFile, 0600);
    load = loadOssAccessKeyPair(sim.configRoot());
    EXPECT_FALSE(load.ok());
    EXPECT_NE(load.error().message.find("too large"), std::string::npos) << load.error().message;
}

}  // namespace
}  // namespace parvonel
