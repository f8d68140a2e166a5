#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/sim/SimPlatform.h"

namespace {

namespace fs = std::filesystem;

// Points TMPDIR elsewhere for as long as it lives.
class TemporaryFolderSetting {
  public:
    explicit TemporaryFolderSetting(const fs::path& folder) {
        if (const char* old = std::getenv("TMPDIR"))
            previous_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting() {
        if (previous_)
            ::setenv("TMPDIR", previous_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

  private:
    std::optional<std::string> previous_;
};

TEST(SimPlatformTest, MakesItsOwnFolderAndRemovesOnlyThat) {
    fs::path sandbox;
    {
        platform::sim::SimPlatform sim;
        sandbox = sim.sandbox();
        EXPECT_EQ(sandbox.parent_path(), fs::temp_directory_path());
        EXPECT_EQ(sandbox.filename().string().rfind("parvonel-sim-", 0), 0u);
        ASSERT_TRUE(fs::is_directory(sandbox));
    }
    EXPECT_FALSE(fs::exists(sandbox));
}

TEST(SimPlatformTest, ATemporaryFolderItCannotMakeItsOwnInIsLeftWhole) {
    // A folder whose path leaves no room for the sim's folder name (the
    // longest path is 4095 bytes): it exists, but the sim's folder cannot be
    // made in it, not even by root.
    platform::sim::SimPlatform owner;
    fs::path crowded = owner.sandbox();
    while (crowded.string().size() < 4076)
        crowded /= std::string(std::min<std::size_t>(200, 4076 - crowded.string().size()), 'd');
    ASSERT_TRUE(fs::create_directories(crowded));
    const fs::path kept = crowded / "k";
    std::ofstream(kept) << "mine";
    ASSERT_TRUE(fs::exists(kept));

    {
        TemporaryFolderSetting setting(crowded);
        EXPECT_THROW(platform::sim::SimPlatform(), std::system_error);
    }
    EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
