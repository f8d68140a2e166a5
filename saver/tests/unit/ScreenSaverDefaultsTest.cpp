/*
 * Tests a string store kept in one JSON file per module: values set on an object stay in memory
 * until synchronize() writes them out. The fixture's open() makes a new object on the same file
 * each time, so a second object serves both as a look at what is on disk and as another process.
 * The tests cover file modes, registered fallbacks, merging of two writers, damaged files and
 * failed writes.
 */
#include "saver/ScreenSaverDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeSaverHost.h"

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

class DefaultsTest : public ::testing::Test {
  protected:
    // The path and module name are the same in each call, so all objects of one test share one
    // file.
    std::unique_ptr<ScreenSaverDefaults> open() {
        return ScreenSaverDefaults::defaultsForModuleWithName(folder() + "/config", "m.Module");
    }
    std::string folder() { return host.defaultsFolder(); }
    std::string fileText(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    FakeSaverHost host;  // for its temporary folder
};

TEST_F(DefaultsTest, WritesAtomicallyIntoAPrivateFolderOnSynchronize) {
    auto defaults = open();
    EXPECT_EQ(defaults->filePath(), folder() + "/config/m.Module/Defaults.json");
    defaults->setString("/v/a.mp4", "kVideoPathString");
    EXPECT_FALSE(fs::exists(defaults->filePath())) << "nothing is written before synchronize";
    EXPECT_EQ(defaults->stringForKey("kVideoPathString"), "/v/a.mp4");
    ASSERT_TRUE(defaults->synchronize());

    // A new object has only the file to read from, so this shows that the value reached the disk.
    EXPECT_EQ(open()->stringForKey("kVideoPathString"), "/v/a.mp4");
    struct stat st {};
    ASSERT_EQ(::stat(defaults->filePath().c_str(), &st), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder() + "/config/m.Module").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder() + "/config/m.Module"))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(DefaultsTest, RegisteredValuesAnswerOnlyForMissingKeysAndAreNotWritten) {
    auto defaults = open();
    defaults->setString("1", "kMuteString");
    defaults->synchronize();
    // The stored "1" must win over the registered "0" for the mute key, while the play model key
    // has nothing stored and gets its registered "0".
    defaults->registerDefaults({{"kMuteString", "0"}, {"kPlayModelString", "0"}});
    EXPECT_EQ(defaults->stringForKey("kMuteString"), "1");
    EXPECT_EQ(defaults->stringForKey("kPlayModelString"), "0");
    EXPECT_EQ(defaults->stringForKey("other"), std::nullopt);
    // Registered values are in place during this write, so they would reach the file here if they
    // were mixed with the set ones. The fresh object below has nothing registered and must find no
    // key.
    defaults->synchronize();
    EXPECT_EQ(open()->stringForKey("kPlayModelString"), std::nullopt);
}

TEST_F(DefaultsTest, TwoProcessesKeepEachOthersChanges) {
    // Both objects are opened before either writes, so neither can have read the other's change at
    // the start.
    auto saver = open();
    auto sheet = open();
    saver->setString("/v/a.mp4", "kVideoPathString");
    saver->synchronize();
    sheet->setString("1", "kPlayModelString");
    sheet->synchronize();
    // The saver sees the sheet's choice without being told, and its next
    // write keeps it.
    EXPECT_EQ(saver->stringForKey("kPlayModelString"), "1");
    saver->setString("/v/b.mp4", "kVideoPathString");
    saver->synchronize();
    auto fresh = open();
    EXPECT_EQ(fresh->stringForKey("kPlayModelString"), "1");
    EXPECT_EQ(fresh->stringForKey("kVideoPathString"), "/v/b.mp4");
}

TEST_F(DefaultsTest, BadFilesReadAsEmptyAndNonStringValuesAsMissing) {
    const std::string dir = folder() + "/config/m.Module";
    fs::create_directories(dir);
    // A number is not converted to a string, so 1 reads as missing. In the fourth row the object
    // under "x" does not spoil its string neighbour, which still reads "1".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"not json", std::nullopt},
        {"[\"a\"]", std::nullopt},
        {"{\"kMuteString\": 1}", std::nullopt},
        {"{\"kMuteString\": \"1\", \"x\": {}}", "1"},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        fs::remove(dir + "/Defaults.json");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before open() reads it.
        std::ofstream(dir + "/Defaults.json") << text;
        EXPECT_EQ(open()->stringForKey("kMuteString"), expected) << text;
    }
    // A link in place of the file is not followed.
    fs::remove(dir + "/Defaults.json");
    // The link's target holds a valid "1", so a missing value can only come from refusing the
    // link.
    std::ofstream(folder() + "/elsewhere.json") << "{\"kMuteString\": \"1\"}";
    fs::create_symlink(folder() + "/elsewhere.json", dir + "/Defaults.json");
    EXPECT_EQ(open()->stringForKey("kMuteString"), std::nullopt);
}

TEST_F(DefaultsTest, AFailedWriteKeepsTheChange) {
    // A file where the module's folder should be: nothing can be written.
    fs::create_directories(folder() + "/config");
    std::ofstream(folder() + "/config/m.Module") << "x";
    auto defaults = open();
    defaults->setString("1", "kMuteString");
    EXPECT_FALSE(defaults->synchronize());
    // The change stays in memory after the failed write, so the object still answers with it.
    EXPECT_EQ(defaults->stringForKey("kMuteString"), "1");
}

}  // namespace
}  // namespace kovra::test
